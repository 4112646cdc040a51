/*
 * Keeps a running frame count per serial: after land(7), next() gives 8, then 9, until a new
 * serial or end_of_stream() makes landing() true again.
 */
#include "frame_numbering.h"

bool frame_numbering_ct::landing(int serial) {
    if (serial != m_serial) {
        m_serial = serial;
        m_landed = false;
    }
    return !m_landed;
}

void frame_numbering_ct::land(int n) {
    m_number = n;
    m_landed = true;
}

int frame_numbering_ct::next() { return ++m_number; }

bool frame_numbering_ct::end_of_stream(int serial) {
    const bool numbered = m_landed && serial == m_serial;
    m_landed = false;
    return numbered;
}

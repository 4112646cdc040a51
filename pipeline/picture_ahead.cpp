// Reading in sequence: a frame the reader already waits for is converted to BGR on the reader's
// own thread, so that the video thread decodes the next one meanwhile. (Converting frames decoded
// ahead on the video thread instead measured slower: it then paces the reader at decoding plus
// conversion.)
#include "ffplay.h"

bool ffplay::leave_to_caller(stream_state_st* is, const frame_slot_st& slot) {
    // The video thread pauses a few frames past the request, so the slot stays queued for the
    // reader; a decode that goes on regardless (indexing, probing) or a seek on its way delivers.
    if (read_ahead(is) == 0 || m_state.load() != QX_PLAY_RUNNING) return false;
    if (slot.serial != is->videoq.serial() || seek_pending(is)) return false;
    // The reader finds queued frames of the serial it shows only.
    sync_lock_guard hold(m_deliveryLock);
    return m_display.load() >= 0 && slot.serial == m_curSerial;
}

void ffplay::hand_to_caller(int fno) {
    sync_lock_guard hold(m_deliveryLock);
    m_leftForCaller = fno;
    m_frameDelivered.Notify();
}

bool ffplay::deliver_left_frame(stream_state_st* is) {
    const int n = m_requested.load();
    if (m_leftForCaller.load() != n) return false;
    m_leftForCaller = -1;
    if (is->pictq.qx_frame_queue_seek(n, m_curSerial)) return true;
    // No longer queued (a roll back or a new serial took it meanwhile): plan the request again.
    seek_by_frame_number(n, false);
    return false;
}

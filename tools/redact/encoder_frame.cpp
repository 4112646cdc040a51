/*
 * Copies a picture into a buffer of even sizes, then repeats its edge into the padding.
 */
#include "encoder_frame.h"

#include <cstring>

namespace qx_redact {

EncoderFrame::EncoderFrame(int width, int height)
    : m_width(width), m_height(height), m_buffer(even_size(width), even_size(height)) {}

// Goes row by row because the two strides may differ, and leaves the padding untouched until
// pad().
void EncoderFrame::load(const uint8_t* bgr, size_t stride) {
    const size_t row_bytes = static_cast<size_t>(m_width) * 3;
    for (int y = 0; y < m_height; ++y) std::memcpy(m_buffer.row(y), bgr + static_cast<size_t>(y) * stride, row_bytes);
}

void EncoderFrame::pad() {
    // The column comes before the row, so that the copied last row already holds its padding pixel
    // and fills the corner too.
    if (m_buffer.width != m_width) {
        for (int y = 0; y < m_height; ++y) {
            uint8_t* row = m_buffer.row(y);
            std::memcpy(row + 3 * m_width, row + 3 * (m_width - 1), 3);
        }
    }
    if (m_buffer.height != m_height) std::memcpy(m_buffer.row(m_height), m_buffer.row(m_height - 1), m_buffer.stride());
}

}  // namespace qx_redact

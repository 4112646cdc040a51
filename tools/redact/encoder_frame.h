// The picture handed to the encoder: the decoded frame copied into packed 24-bit rows (the
// layout the encoder's bgr24 input wants), worked on in place, then padded to even sizes.
// Used by one thread at a time, passed on through the frame pipeline's hand-offs: loaded on the
// reader thread, worked on and padded on the main thread, encoded from on the writer thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "image.h"

namespace qx_redact {

// 4:2:0 video needs even sizes: an odd size gets one more pixel.
inline int even_size(int n) { return n + (n & 1); }

class EncoderFrame {
public:
    // A frame of `width` x `height` visible pixels in a buffer of the even sizes.
    EncoderFrame(int width, int height);

    // Copies a picture of the visible size (`stride` bytes per row) into the buffer.
    void load(const uint8_t* bgr, size_t stride);
    // Fills the padding column and row with copies of the last visible ones. Call after all
    // changes to the picture, so the padding shows what the picture shows.
    void pad();

    int width() const { return m_width; }
    int height() const { return m_height; }
    uint8_t* data() { return m_buffer.pixels.data(); }
    const uint8_t* data() const { return m_buffer.pixels.data(); }
    size_t stride() const { return m_buffer.stride(); }
    const BgrImage& padded() const { return m_buffer; }

private:
    int m_width;
    int m_height;
    BgrImage m_buffer;
};

}  // namespace qx_redact

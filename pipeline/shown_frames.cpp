#include "shown_frames.h"

namespace {

// VP8: the three-byte frame tag holds the show_frame flag in bit 4 of its first byte.
int vp8_shown(const uint8_t* data, int size) {
    constexpr int kFrameTagBytes = 3;
    constexpr uint8_t kShowFrameBit = 0x10;
    if (size < kFrameTagBytes) return -1;
    return (data[0] & kShowFrameBit) != 0 ? 1 : 0;
}

// VP9: one frame's uncompressed header begins frame_marker(2) profile_low(1) profile_high(1)
// [reserved(1) in profile 3] show_existing_frame(1), then frame_type(1) show_frame(1).
int vp9_frame_shown(const uint8_t* data, int size) {
    if (size < 1) return -1;
    int bit = 7;
    auto next = [&] { return (data[0] >> bit--) & 1; };
    if (next() != 1 || next() != 0) return -1;  // frame_marker is 2
    const int low = next();
    const int profile = (next() << 1) | low;
    if (profile == 3 && next() != 0) return -1;
    if (next()) return 1;  // show_existing_frame: shows a frame decoded before
    next();                // frame_type
    return next();
}

// A VP9 superframe ends with an index: a marker byte 110mmfff (frames f + 1, sizes of m + 1 bytes
// each, little-endian), the sizes, and the marker again; a packet without one holds one frame.
int vp9_shown(const uint8_t* data, int size) {
    if (size < 1) return -1;
    const uint8_t marker = data[size - 1];
    if ((marker & 0xE0) != 0xC0) return vp9_frame_shown(data, size);
    const int frames = (marker & 0x7) + 1;
    const int sizeBytes = ((marker >> 3) & 0x3) + 1;
    const int indexBytes = 2 + sizeBytes * frames;
    if (size < indexBytes || data[size - indexBytes] != marker) return vp9_frame_shown(data, size);
    const uint8_t* sizes = data + size - indexBytes + 1;
    int at = 0, shown = 0;
    for (int f = 0; f < frames; ++f) {
        int64_t frameSize = 0;
        for (int b = 0; b < sizeBytes; ++b) frameSize |= int64_t(sizes[f * sizeBytes + b]) << (8 * b);
        if (frameSize <= 0 || frameSize > size - indexBytes - at) return -1;
        const int s = vp9_frame_shown(data + at, static_cast<int>(frameSize));
        if (s < 0) return -1;
        shown += s;
        at += static_cast<int>(frameSize);
    }
    return shown;
}

}  // namespace

int shown_frames(AVCodecID codec, const uint8_t* data, int size) {
    if (!data && size > 0) return -1;
    switch (codec) {
        case AV_CODEC_ID_VP8: return vp8_shown(data, size);
        case AV_CODEC_ID_VP9: return vp9_shown(data, size);
        default: return 1;
    }
}

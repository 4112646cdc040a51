// Status codes of the codec classes. 0 or a positive value is success; a failure is a negative
// 32-bit value 0xC, a 12-bit trail of subjects (bits 16..27) and a 16-bit reason (bits 0..15).
// Bits 16..19 number the argument or step of the operation that failed; a layer that passes a
// lower layer's failure on moves its trail up one nibble and adds its own subject.
#pragma once

#include <cstdint>

// Reasons, numbered as the C library's error numbers where one fits.
enum qx_codecReason_et : int {
    QX_CODEC_NOT_OPEN = 0x0002,           // nothing is open
    QX_CODEC_FRAME_UNREADABLE = 0x0005,   // a frame cannot be read
    QX_CODEC_NO_FRAMES = 0x0009,          // the file yields no usable frame
    QX_CODEC_RECORD_TOO_SMALL = 0x000C,   // a VideoInfo1_st declares fewer than 52 bytes
    QX_CODEC_INVALID_ARGUMENT = 0x0016,   // an argument is null, missing or out of range
};

// A failure of step or argument `subject` (0..15) for `reason` (the low 16 bits are kept).
constexpr int32_t qx_codecStatus(int subject, int reason) {
    return static_cast<int32_t>(0xC0000000u | (static_cast<uint32_t>(subject) & 0xFu) << 16 |
                                (static_cast<uint32_t>(reason) & 0xFFFFu));
}

// The failure `inner` of a lower layer passed on by the decoder and encoder classes as `subject`:
// all three nibbles of the inner trail move up one place, the top one ORed onto the 0xC marker.
constexpr int32_t qx_codecNest(int32_t inner, int subject) {
    const uint32_t i = static_cast<uint32_t>(inner);
    return static_cast<int32_t>(0xC0000000u | ((i >> 16) & 0xFFFu) << 20 | (static_cast<uint32_t>(subject) & 0xFu) << 16 |
                                (i & 0xFFFFu));
}

// The same for the transcoder, which keeps the two lowest nibbles of the inner trail; a plain small
// negative number from the bitmap functions thus becomes 0xCFF, the subject and its low 16 bits.
constexpr int32_t qx_transcoderNest(int32_t inner, int subject) {
    const uint32_t i = static_cast<uint32_t>(inner);
    return static_cast<int32_t>(0xC0000000u | ((i >> 16) & 0xFFu) << 20 | (static_cast<uint32_t>(subject) & 0xFu) << 16 |
                                (i & 0xFFFFu));
}

static_assert(qx_transcoderNest(-2, 0) == static_cast<int32_t>(0xCFF0FFFEu), "a refused in record");
static_assert(qx_codecNest(static_cast<int32_t>(0xC0010009u), 4) == static_cast<int32_t>(0xC0140009u) &&
                  qx_transcoderNest(static_cast<int32_t>(0xC0010009u), 4) == static_cast<int32_t>(0xC0140009u),
              "both forms agree on a trail of up to two nibbles");

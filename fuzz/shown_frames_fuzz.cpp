// Fuzz target of the VP8 and VP9 frame-header reader of the packet scan: the first byte picks the
// codec, the rest is a packet. Any bytes must give -1 (unreadable) or a count no larger than the
// frames a superframe index can name, and reading the same packet again gives the same answer.
#include "shown_frames.h"

#include "fuzz_support.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    constexpr int kMostFramesInASuperframe = 8;
    const AVCodecID codec = data[0] & 1 ? AV_CODEC_ID_VP9 : AV_CODEC_ID_VP8;
    const int packetSize = static_cast<int>(size - 1);
    const int shown = shown_frames(codec, data + 1, packetSize);
    fuzz_check(shown >= -1 && shown <= kMostFramesInASuperframe);
    fuzz_check(shown_frames(codec, data + 1, packetSize) == shown);
    return 0;
}

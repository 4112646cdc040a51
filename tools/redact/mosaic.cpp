#include "mosaic.h"

#include <algorithm>

namespace qx_redact {
namespace {

constexpr int kFrameShare = 30;  // a frame's shorter side holds this many blocks
constexpr int kMinFrameBlock = 8;
constexpr int kCoverShare = 4;  // a cover's shorter side holds at least this many blocks
constexpr int kMinBlock = 2;    // a block of one pixel would hide nothing

}  // namespace

int default_block_size(int width, int height, const Rect& cover) {
    const int for_frame = std::max(kMinFrameBlock, std::min(width, height) / kFrameShare);
    // Even, so that blocks of a cover on even pixels keep to the colour pairs of 4:2:0 video.
    return std::clamp(std::min(cover.w, cover.h) / kCoverShare, kMinBlock, for_frame) & ~1;
}

}  // namespace qx_redact

// Block matching by sums of absolute differences on plain 8-bit frames.
#include <qx/analysis/block_matching.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include <platform/export_guard.h>
#include "kernels/tone_kernels.h"

namespace qx::analysis {
namespace {

constexpr uint32_t kAcceptBelow = 10;  // a block whose whole sum stays below this is the one

// The block must lie in the frame with right and bottom strictly inside (as the trackers expect).
bool blockFits(int width, int height, const qx_bounds_st& b) {
    return width >= 1 && height >= 1 && b.left >= 0 && b.top >= 0 && b.right < width && b.bottom < height &&
           b.left <= b.right && b.top <= b.bottom;
}

const uint8_t* at(const uint8_t* frame, int width, int x, int y) {
    return frame + static_cast<ptrdiff_t>(y) * width + x;
}

int sadInit(const uint8_t* frame, int width, int height, uint8_t* templ, const qx_bounds_st* block) {
    if (!frame || !templ || !block || !blockFits(width, height, *block)) return QX_IMG_ERR_NULL;
    const int w = block->right - block->left;
    for (int y = block->top; y < block->bottom; ++y)
        std::memcpy(templ + static_cast<ptrdiff_t>(y - block->top) * w, at(frame, width, block->left, y), static_cast<size_t>(w));
    return QX_IMG_OK;
}

// The sum over the whole block, given up as soon as a row makes it reach the threshold.
bool matches(const uint8_t* frame, int width, const uint8_t* templ, int cx, int cy, int w, int h) {
    uint32_t sum = 0;
    for (int j = 0; j < h; ++j) {
        sum += fast::sadRow(at(frame, width, cx, cy + j), templ + static_cast<ptrdiff_t>(j) * w, w);
        if (sum >= kAcceptBelow) return false;
    }
    return h > 0;
}

int sadMatch(const uint8_t* frame, int width, int height, const uint8_t* templ, const qx_bounds_st* block,
             qx_point_st* found) {
    if (!frame || !templ || !block || !found || !blockFits(width, height, *block)) return QX_IMG_ERR_NULL;
    qx_rect_st r;
    qx_convertBoundsToRect(block, &r);
    // The window in 64 bits (twice a block near the size limit does not fit an int), clipped to
    // the frame.
    auto part = [](int extent, float factor) { return static_cast<int64_t>(static_cast<float>(extent) * factor); };
    const int64_t left = r.x - part(r.width, 0.5f), top = r.y - part(r.height, 0.5f);
    const int64_t right = std::min<int64_t>(left + part(r.width, 2.0f), width);
    const int64_t bottom = std::min<int64_t>(top + part(r.height, 2.0f), height);
    for (int64_t cy = std::max<int64_t>(top, 0); cy < bottom - r.height; ++cy)
        for (int64_t cx = std::max<int64_t>(left, 0); cx < right - r.width; ++cx)
            if (matches(frame, width, templ, static_cast<int>(cx), static_cast<int>(cy), r.width, r.height)) {
                *found = {static_cast<int>(cx), static_cast<int>(cy)};
                return 1;
            }
    return 0;
}

}  // namespace
}  // namespace qx::analysis

using qx::platform::guarded;

extern "C" QX_TESSALY_API int QX_BMA_SADInit(const uint8_t* frame, int width, int height, uint8_t* templ,
                                             const qx_bounds_st* block) {
    return guarded<int>(QX_IMG_ERR_NULL, [&] { return qx::analysis::sadInit(frame, width, height, templ, block); });
}

extern "C" QX_TESSALY_API int QX_BMA_SADMatching(const uint8_t* frame, int width, int height, const uint8_t* templ,
                                                 const qx_bounds_st* block, qx_point_st* found) {
    return guarded<int>(QX_IMG_ERR_NULL,
                        [&] { return qx::analysis::sadMatch(frame, width, height, templ, block, found); });
}

#include "cover.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "mosaic.h"

namespace qx_redact {
namespace {

constexpr int kBlurPasses = 3;     // three box blurs come close to a Gaussian
constexpr int kMinBlurRadius = 3;

// One box blur of `count` pixels `step` bytes apart (three channels), samples beyond the ends
// taken as the end pixels, so nothing from outside the rectangle comes in.
void box_line(uint8_t* first, int count, size_t step, int radius, std::vector<int>* scratch) {
    std::vector<int>& line = *scratch;
    line.resize(static_cast<size_t>(count) * 3);
    for (int i = 0; i < count; ++i)
        for (int c = 0; c < 3; ++c) line[static_cast<size_t>(i) * 3 + c] = first[i * step + c];
    const int window = 2 * radius + 1;
    for (int c = 0; c < 3; ++c) {
        const auto at = [&](int i) { return line[static_cast<size_t>(std::clamp(i, 0, count - 1)) * 3 + c]; };
        int sum = 0;
        for (int k = -radius; k <= radius; ++k) sum += at(k);
        for (int i = 0; i < count; ++i) {
            first[i * step + c] = static_cast<uint8_t>((sum + window / 2) / window);
            sum += at(i + radius + 1) - at(i - radius);
        }
    }
}

void blur(qx_bitmap_st* frame, const Rect& r) {
    const int radius = blur_radius(r);
    const size_t stride = static_cast<size_t>(frame->bytePerLine);
    uint8_t* origin = static_cast<uint8_t*>(frame->data) + static_cast<size_t>(r.y) * stride + static_cast<size_t>(r.x) * 3;
    std::vector<int> scratch;
    for (int pass = 0; pass < kBlurPasses; ++pass) {
        for (int y = 0; y < r.h; ++y) box_line(origin + y * stride, r.w, 3, radius, &scratch);
        for (int x = 0; x < r.w; ++x) box_line(origin + x * 3, r.h, stride, radius, &scratch);
    }
}

void fill(qx_bitmap_st* frame, const Rect& r, const BoxColor& color) {
    const size_t stride = static_cast<size_t>(frame->bytePerLine);
    for (int y = r.y; y < r.bottom(); ++y) {
        uint8_t* p = static_cast<uint8_t*>(frame->data) + static_cast<size_t>(y) * stride + static_cast<size_t>(r.x) * 3;
        for (int x = 0; x < r.w; ++x, p += 3) {
            p[0] = color.blue;
            p[1] = color.green;
            p[2] = color.red;
        }
    }
}

}  // namespace

int blur_radius(const Rect& rect) { return std::max(kMinBlurRadius, std::max(rect.w, rect.h) / 4); }

bool apply_cover(qx_bitmap_st* frame, const Rect& rect, const CoverSettings& s) {
    const Rect r = intersect(rect, {0, 0, frame->width, frame->height});
    if (r.empty()) return true;
    switch (s.style) {
    case CoverStyle::mosaic:
        return apply_mosaic(frame, r, s.block > 0 ? s.block : default_block_size(frame->width, frame->height, r));
    case CoverStyle::blur:
        blur(frame, r);
        return true;
    case CoverStyle::box:
        fill(frame, r, s.color);
        return true;
    }
    return false;
}

}  // namespace qx_redact

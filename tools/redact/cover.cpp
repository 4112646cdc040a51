#include "cover.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "mosaic.h"

namespace qx_redact {
namespace {

constexpr int kBlurPasses = 3;  // three box blurs come close to a Gaussian
constexpr int kMinBlurRadius = 3;

// One channel of one plane, with the samples as numbers whatever their width.
struct Channel {
    const Plane& plane;
    int channel;

    uint8_t* at(int x, int y) const {
        return plane.data + static_cast<ptrdiff_t>(y) * plane.stride +
               static_cast<ptrdiff_t>(x * plane.channels + channel) * plane.sample_bytes;
    }
    int get(int x, int y) const {
        const uint8_t* p = at(x, y);
        if (plane.sample_bytes == 1) return *p;
        uint16_t v;
        std::memcpy(&v, p, 2);
        return v;
    }
    void set(int x, int y, int value) const {
        uint8_t* p = at(x, y);
        if (plane.sample_bytes == 1) {
            *p = static_cast<uint8_t>(value);
            return;
        }
        const auto v = static_cast<uint16_t>(value);
        std::memcpy(p, &v, 2);
    }
};

// `r` of the picture in the plane's own columns and rows.
Rect plane_rect(const Plane& p, const Rect& r) {
    const int x = PlanePicture::first(r.x, p.shift_x), y = PlanePicture::first(r.y, p.shift_y);
    return {x, y, PlanePicture::end(r.right(), p.shift_x) - x, PlanePicture::end(r.bottom(), p.shift_y) - y};
}

// One box blur of `count` samples from (x, y) in steps of (dx, dy), samples beyond the ends
// taken as the end samples, so nothing from outside the rectangle comes in.
void box_line(const Channel& c, int x, int y, int dx, int dy, int count, int radius, std::vector<int>* scratch) {
    std::vector<int>& line = *scratch;
    line.resize(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) line[static_cast<size_t>(i)] = c.get(x + i * dx, y + i * dy);
    const auto at = [&](int i) { return line[static_cast<size_t>(std::clamp(i, 0, count - 1))]; };
    const int window = 2 * radius + 1;
    int sum = 0;
    for (int k = -radius; k <= radius; ++k) sum += at(k);
    for (int i = 0; i < count; ++i) {
        c.set(x + i * dx, y + i * dy, (sum + window / 2) / window);
        sum += at(i + radius + 1) - at(i - radius);
    }
}

void blur(const Channel& c, const Rect& r, int radius) {
    std::vector<int> scratch;
    for (int pass = 0; pass < kBlurPasses; ++pass) {
        for (int y = r.y; y < r.bottom(); ++y) box_line(c, r.x, y, 1, 0, r.w, radius, &scratch);
        for (int x = r.x; x < r.right(); ++x) box_line(c, x, r.y, 0, 1, r.h, radius, &scratch);
    }
}

void fill(const Channel& c, const Rect& r, int value) {
    for (int y = r.y; y < r.bottom(); ++y)
        for (int x = r.x; x < r.right(); ++x) c.set(x, y, value);
}

// The mean of each block of the picture's `block` x `block` pixels in the plane's samples that
// the block covers; the grid starts at the corner of `r` the canvas names.
void mosaic(const Channel& c, const Rect& r, int block, const CoverCanvas& canvas) {
    const Plane& p = c.plane;
    const auto spans = [&](int from, int size, bool from_end, int shift, auto&& each) {
        for (int k = 0; k * block < size; ++k) {
            const int lo = from_end ? std::max(from, from + size - (k + 1) * block) : from + k * block;
            const int hi = from_end ? from + size - k * block : std::min(from + size, from + (k + 1) * block);
            each(PlanePicture::first(lo, shift), PlanePicture::end(hi, shift));
        }
    };
    spans(r.y, r.h, canvas.grid_from_bottom, p.shift_y, [&](int y0, int y1) {
        spans(r.x, r.w, canvas.grid_from_right, p.shift_x, [&](int x0, int x1) {
            long long sum = 0;
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x) sum += c.get(x, y);
            const long long n = static_cast<long long>(y1 - y0) * (x1 - x0);
            fill(c, {x0, y0, x1 - x0, y1 - y0}, static_cast<int>((sum + n / 2) / n));
        });
    });
}

}  // namespace

int blur_radius(const Rect& rect) { return std::max(kMinBlurRadius, std::max(rect.w, rect.h) / 4); }

CoverCanvas bgr_canvas(const BoxColor& color) {
    CoverCanvas canvas;
    canvas.box[0][0] = color.blue;
    canvas.box[0][1] = color.green;
    canvas.box[0][2] = color.red;
    return canvas;
}

bool apply_cover(const PlanePicture& picture, const CoverCanvas& canvas, const Rect& rect, const CoverSettings& s) {
    if (picture.count < 1) return false;
    const Rect r = intersect(rect, {0, 0, picture.width, picture.height});
    if (r.empty()) return true;
    const int block = s.block > 0 ? s.block : default_block_size(picture.width, picture.height, r);
    for (int i = 0; i < picture.count; ++i) {
        const Plane& plane = picture.planes[i];
        const Rect pr = plane_rect(plane, r);
        for (int ch = 0; ch < plane.channels; ++ch) {
            const Channel c{plane, ch};
            switch (s.style) {
                case CoverStyle::mosaic: mosaic(c, r, block, canvas); break;
                case CoverStyle::blur:
                    blur(c, pr, std::max(1, blur_radius(r) >> std::max(plane.shift_x, plane.shift_y)));
                    break;
                case CoverStyle::box: fill(c, pr, canvas.box[i][ch]); break;
            }
        }
    }
    return true;
}

bool apply_cover(qx_bitmap_st* frame, const Rect& rect, const CoverSettings& s) {
    return apply_cover(bgr_planes(frame), bgr_canvas(s.color), rect, s);
}

}  // namespace qx_redact

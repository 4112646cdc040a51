/*
 * Resizes a region in two passes: along each source row it touches, then down the columns of that
 * intermediate picture. areaTaps works out once per axis which source pixels feed an output pixel
 * and with what weight, so the passes only multiply and add. Taps may point outside the frame;
 * samplePatch clamps them where it reads pixels, which repeats the edge.
 */
#include "patch_sampler.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace qx::tracker {
namespace {

// Source pixels and weights of each output pixel along one axis.
struct Taps {
    // first may be negative or past the frame; it is a plain pixel coordinate until clampIndex is
    // applied.
    std::vector<int> first, count;
    std::vector<float> weights;  // count[i] weights per output pixel, back to back
    std::vector<int> offset;
};

Taps areaTaps(double start, double extent, int outCount) {
    Taps t;
    t.first.resize(outCount);
    t.count.resize(outCount);
    t.offset.resize(outCount);
    const double step = extent / outCount;
    const double span = std::max(step, 1.0);  // enlarging: one source pixel wide, i.e. linear
    for (int i = 0; i < outCount; ++i) {
        const double centre = start + (i + 0.5) * step;
        const double a = centre - span / 2, b = centre + span / 2;
        const int lo = static_cast<int>(std::floor(a)), hi = static_cast<int>(std::ceil(b));
        t.first[i] = lo;
        t.count[i] = hi - lo;
        t.offset[i] = static_cast<int>(t.weights.size());
        for (int s = lo; s < hi; ++s) {
            const double overlap = std::min<double>(b, s + 1) - std::max<double>(a, s);
            t.weights.push_back(static_cast<float>(std::max(0.0, overlap) / span));
        }
    }
    return t;
}

int clampIndex(int i, int n) { return std::clamp(i, 0, n - 1); }

}  // namespace

// Width and height must be at least 1: areaTaps divides by them, and front() and back() need a tap
// to read.
void samplePatch(const FrameView& frame, const RegionF& region, int width, int height, Patch* out) {
    const Taps cols = areaTaps(region.x, region.width, width);
    const Taps rows = areaTaps(region.y, region.height, height);
    // Taps move forward with the output index, so the first and last ones bound the source rows
    // needed. rowLo is also the row that index 0 of the intermediate planes stands for.
    const int rowLo = rows.first.front();
    const int rowHi = rows.first.back() + rows.count.back();
    // Horizontal pass over every source row the region touches.
    const int sourceRows = rowHi - rowLo;
    std::vector<float> hb(static_cast<size_t>(sourceRows) * width), hg(hb.size()), hr(hb.size());
    // Byte offset of every column tap's source pixel in a row, clamped to the frame.
    const int bpp = frame.bytesPerPixel;
    // Worked out once for all rows, which keeps the clamping out of the inner loop. A tap at
    // column -2 reads offset 0, the first pixel.
    std::vector<int64_t> at(cols.weights.size());
    for (int j = 0; j < width; ++j)
        for (int k = 0; k < cols.count[j]; ++k)
            at[static_cast<size_t>(cols.offset[j]) + k] = int64_t{clampIndex(cols.first[j] + k, frame.width)} * bpp;
    for (int sr = 0; sr < sourceRows; ++sr) {
        const uint8_t* line = frame.data + clampIndex(rowLo + sr, frame.height) * frame.stride;
        float* ob = &hb[static_cast<size_t>(sr) * width];
        float* og = &hg[static_cast<size_t>(sr) * width];
        float* orr = &hr[static_cast<size_t>(sr) * width];
        for (int j = 0; j < width; ++j) {
            const float* w = &cols.weights[cols.offset[j]];
            const int64_t* source = &at[cols.offset[j]];
            float b = 0, g = 0, r = 0;
            if (bpp == 1) {
                for (int k = 0; k < cols.count[j]; ++k) b += w[k] * line[source[k]];
                // Grey is filtered once and copied, so later steps see three equal channels.
                g = r = b;
            } else {
                for (int k = 0; k < cols.count[j]; ++k) {
                    // Only the first three bytes are used; in 32-bit pixels the fourth is stepped
                    // over through the offset.
                    const uint8_t* p = line + source[k];
                    b += w[k] * p[0];
                    g += w[k] * p[1];
                    r += w[k] * p[2];
                }
            }
            ob[j] = b;
            og[j] = g;
            orr[j] = r;
        }
    }
    out->width = width;
    out->height = height;
    // The vertical pass adds into these planes, so they must start at 0 even when out is reused
    // from an earlier call.
    out->b.assign(static_cast<size_t>(width) * height, 0.0f);
    out->g.assign(out->b.size(), 0.0f);
    out->r.assign(out->b.size(), 0.0f);
    for (int i = 0; i < height; ++i) {
        float* ob = &out->b[static_cast<size_t>(i) * width];
        float* og = &out->g[static_cast<size_t>(i) * width];
        float* orr = &out->r[static_cast<size_t>(i) * width];
        const float* w = &rows.weights[rows.offset[i]];
        for (int k = 0; k < rows.count[i]; ++k) {
            // Rows are stored from rowLo on: with rowLo = -3, source row -1 is intermediate row 2.
            const size_t src = static_cast<size_t>(rows.first[i] + k - rowLo) * width;
            for (int j = 0; j < width; ++j) {
                ob[j] += w[k] * hb[src + j];
                og[j] += w[k] * hg[src + j];
                orr[j] += w[k] * hr[src + j];
            }
        }
    }
}

}  // namespace qx::tracker

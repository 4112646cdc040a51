/*
 * Turns sampled B, G, R planes into the grey, colour-difference and bin planes that matching works
 * on, and cuts rectangles out of them. cropped copies finished planes, so a part of a picture need
 * not be sampled or converted again.
 */
#include "features.h"

#include <algorithm>

namespace qx::tracker {
namespace {

// Colour differences count less than brightness: they are noisier in compressed video.
constexpr float kChromaWeight = 0.7f;

// Keeps the top 3 of 8 bits: 200 gives 6. The clamp holds the result within 0 to 7 even if
// resampling rounds a value past 255.
int bin(float v) { return std::clamp(static_cast<int>(v), 0, 255) >> 5; }

}  // namespace

void featuresOf(const Patch& p, Features* out) {
    const size_t n = p.b.size();
    out->width = p.width;
    out->height = p.height;
    for (auto& plane : out->planes) plane.resize(n);
    out->bins.resize(n);
    for (size_t i = 0; i < n; ++i) {
        const float b = p.b[i], g = p.g[i], r = p.r[i];
        out->planes[0][i] = 0.114f * b + 0.587f * g + 0.299f * r;
        out->planes[1][i] = kChromaWeight * (r - g);
        // Both differences are 0 for a grey sample, where b, g and r are equal.
        out->planes[2][i] = kChromaWeight * (b - 0.5f * (r + g));
        // Blue 200, green 100 and red 50 give 6 * 64 + 3 * 8 + 1 = 409; the highest bin is 511.
        out->bins[i] = static_cast<uint16_t>(bin(b) * 64 + bin(g) * 8 + bin(r));
    }
}

Features cropped(const Features& f, int x, int y, int width, int height) {
    Features c;
    c.width = width;
    c.height = height;
    const size_t n = static_cast<size_t>(width) * height;
    for (auto& plane : c.planes) plane.resize(n);
    c.bins.resize(n);
    for (int v = 0; v < height; ++v) {
        const size_t from = static_cast<size_t>(y + v) * f.width + x, to = static_cast<size_t>(v) * width;
        for (int ch = 0; ch < kFeatureChannels; ++ch)
            std::copy_n(&f.planes[ch][from], width, &c.planes[ch][to]);
        std::copy_n(&f.bins[from], width, &c.bins[to]);
    }
    return c;
}

}  // namespace qx::tracker

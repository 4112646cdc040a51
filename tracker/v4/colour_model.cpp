/*
 * Counts colour bins inside and outside a target box into two normalised histograms and turns
 * their ratio into a score for each placement of the box in a search picture. learn sets both
 * histograms plus a copy that adapt leaves alone, so anchorLikeness keeps comparing with the look
 * last learned while the other two drift. Until learn has run the histograms are zero, and so are
 * the scores.
 */
#include "colour_model.h"

#include <algorithm>
#include <cmath>

namespace qx::tracker {
namespace {

// A colour met nowhere yet counts as this much of the surroundings: unknown colours are unlikely.
constexpr float kUnseen = 1e-3f;

// A histogram without samples stays all zeros instead of being divided by 0, as happens to the
// outside one when the box covers the whole picture.
void normalise(std::array<float, kColourBins>* h) {
    float total = 0;
    for (const float v : *h) total += v;
    if (total > 0)
        for (float& v : *h) v /= total;
}

}  // namespace

void ColourModel::count(const Features& f, int x, int y, int width, int height, Histogram* inside, Histogram* outside) {
    inside->fill(0);
    outside->fill(0);
    for (int i = 0; i < f.height; ++i)
        for (int j = 0; j < f.width; ++j) {
            // The box is half open: x = 2 with width 3 takes columns 2, 3 and 4. A part of the box
            // beyond f has no samples and adds nothing.
            const bool in = j >= x && j < x + width && i >= y && i < y + height;
            (in ? *inside : *outside)[f.bins[static_cast<size_t>(i) * f.width + j]] += 1;
        }
    normalise(inside);
    normalise(outside);
}

void ColourModel::learn(const Features& f, int x, int y, int width, int height) {
    count(f, x, y, width, height, &target_, &around_);
    anchor_ = target_;
}

void ColourModel::adapt(const Features& f, int x, int y, int width, int height, float rate) {
    Histogram inside, outside;
    count(f, x, y, width, height, &inside, &outside);
    for (int b = 0; b < kColourBins; ++b) {
        // With rate 0.1, a share of 0.5 and a new one of 0.3 give 0.48. Blending two histograms
        // that each sum to 1 keeps the sum at 1.
        target_[b] += rate * (inside[b] - target_[b]);
        around_[b] += rate * (outside[b] - around_[b]);
    }
}

void ColourModel::placementScores(const Features& f, int width, int height, ScoreMap* out) const {
    out->columns = f.width - width + 1;
    out->rows = f.height - height + 1;
    out->scores.assign(static_cast<size_t>(std::max(0, out->columns)) * std::max(0, out->rows), 0.0f);
    if (out->columns < 1 || out->rows < 1) return;
    std::array<float, kColourBins> likelihood;
    // Shares of 0.03 on the target and 0.01 around it give 0.03 / 0.041, about 0.73. For a bin
    // found in neither, kUnseen keeps the divisor above 0 and the result is 0.
    for (int b = 0; b < kColourBins; ++b) likelihood[b] = target_[b] / (target_[b] + around_[b] + kUnseen);
    // Summed-area table of the likelihood picture.
    const size_t stride = static_cast<size_t>(f.width) + 1;
    std::vector<double> table(stride * (f.height + 1), 0.0);
    for (int i = 0; i < f.height; ++i) {
        double row = 0;
        for (int j = 0; j < f.width; ++j) {
            row += likelihood[f.bins[static_cast<size_t>(i) * f.width + j]];
            table[(i + 1) * stride + j + 1] = table[i * stride + j + 1] + row;
        }
    }
    const double area = static_cast<double>(width) * height;
    for (int ky = 0; ky < out->rows; ++ky)
        for (int kx = 0; kx < out->columns; ++kx) {
            // The sum over the box comes from its four corners, so the cost of a placement does
            // not grow with the box.
            const double s = table[(ky + height) * stride + kx + width] - table[(ky + height) * stride + kx] -
                             table[ky * stride + kx + width] + table[ky * stride + kx];
            out->scores[static_cast<size_t>(ky) * out->columns + kx] = static_cast<float>(s / area);
        }
}

float ColourModel::anchorLikeness(const Features& look) const {
    Histogram h{};
    for (const uint16_t b : look.bins) h[b] += 1;
    normalise(&h);
    double bc = 0;
    for (int b = 0; b < kColourBins; ++b) bc += std::sqrt(double{h[b]} * anchor_[b]);
    // Rounding can carry the sum for two equal histograms slightly above 1.
    return static_cast<float>(std::min(1.0, bc));
}

}  // namespace qx::tracker

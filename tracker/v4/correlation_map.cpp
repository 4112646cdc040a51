/*
 * Scores how well a template matches a picture at each offset, in a way that a shift in brightness
 * or a change of contrast does not alter. zeroMean prepares the template once;
 * normalisedCorrelation then slides it over the picture and takes the mean and spread under each
 * placement from summed-area tables instead of adding them up afresh. correlationCoefficient does
 * the same sum for two pictures of one size. A norm of 0 marks a flat template and leads to scores
 * of 0.
 */
#include "correlation_map.h"

#include <algorithm>
#include <cmath>

#include "kernels/correlation_kernels.h"

namespace qx::tracker {
namespace {

// Spread below this (grey levels squared per sample, all channels) is flat: noise, not structure.
constexpr double kFlatVariance = 2.0;

// Summed-area table of a plane, one row and column of zeros in front.
std::vector<double> summedArea(const std::vector<double>& plane, int width, int height) {
    const size_t stride = static_cast<size_t>(width) + 1;
    std::vector<double> t(stride * (height + 1), 0.0);
    for (int i = 0; i < height; ++i) {
        double row = 0;
        for (int j = 0; j < width; ++j) {
            row += plane[static_cast<size_t>(i) * width + j];
            t[(i + 1) * stride + j + 1] = t[i * stride + j + 1] + row;
        }
    }
    return t;
}

// Sum of the w x h box at (x, y). The area above and the area to the left are taken off, and their
// common corner, removed twice, is added back. The leading zero row and column let x = 0 and y = 0
// work without a special case.
double box(const std::vector<double>& t, size_t stride, int x, int y, int w, int h) {
    return t[(y + h) * stride + x + w] - t[(y + h) * stride + x] - t[y * stride + x + w] + t[y * stride + x];
}

}  // namespace

ZeroMeanTemplate zeroMean(const Features& look) {
    ZeroMeanTemplate t;
    t.width = look.width;
    t.height = look.height;
    const size_t n = static_cast<size_t>(look.width) * look.height;
    double squares = 0;
    for (int ch = 0; ch < kFeatureChannels; ++ch) {
        const std::vector<float>& plane = look.planes[ch];
        double sum = 0;
        for (size_t i = 0; i < n; ++i) sum += plane[i];
        const double mean = sum / static_cast<double>(n);
        t.values[ch].resize(n);
        for (size_t i = 0; i < n; ++i) {
            t.values[ch][i] = static_cast<float>(plane[i] - mean);
            squares += double{t.values[ch][i]} * t.values[ch][i];
        }
    }
    // The squares of all channels together are held against the sample count: a template of 100
    // samples needs more than 200. The 0 stored otherwise is what the callers test before they
    // divide by the norm.
    t.norm = squares > kFlatVariance * static_cast<double>(n) ? std::sqrt(squares) : 0.0;
    return t;
}

void normalisedCorrelation(const Features& picture, const ZeroMeanTemplate& t, ScoreMap* out) {
    const int width = picture.width, height = picture.height;
    out->columns = width - t.width + 1;
    out->rows = height - t.height + 1;
    out->scores.assign(static_cast<size_t>(std::max(0, out->columns)) * std::max(0, out->rows), 0.0f);
    // The map is already sized and filled with zeros here, so an early return still leaves a valid
    // one.
    if (out->columns < 1 || out->rows < 1 || t.norm == 0) return;
    const double n = static_cast<double>(t.width) * t.height;
    // Per channel the sums of a placement (for its mean); the squares of all channels together.
    const size_t count = static_cast<size_t>(width) * height, stride = static_cast<size_t>(width) + 1;
    std::array<std::vector<double>, kFeatureChannels> sums;
    std::vector<double> squarePlane(count, 0.0), plane(count);
    for (int ch = 0; ch < kFeatureChannels; ++ch) {
        for (size_t i = 0; i < count; ++i) {
            plane[i] = picture.planes[ch][i];
            // The channels share one plane of squares, since only their total spread is needed,
            // while the sums stay apart because each channel has its own mean.
            squarePlane[i] += plane[i] * plane[i];
        }
        sums[ch] = summedArea(plane, width, height);
    }
    const std::vector<double> squares = summedArea(squarePlane, width, height);
    std::vector<float> dot(out->columns);
    for (int ky = 0; ky < out->rows; ++ky) {
        // One row of placements gathers its products over the channels in dot, so it is cleared
        // per row and not per channel. The picture goes in with its means: template values sum to
        // about 0 in each channel, so a constant added to the picture cancels out.
        std::fill(dot.begin(), dot.end(), 0.0f);
        for (int ch = 0; ch < kFeatureChannels; ++ch)
            fast::correlateRows(&picture.planes[ch][static_cast<size_t>(ky) * width], static_cast<size_t>(width),
                                t.values[ch].data(), t.width, t.height, out->columns, dot.data());
        for (int kx = 0; kx < out->columns; ++kx) {
            double spread = box(squares, stride, kx, ky, t.width, t.height);
            for (int ch = 0; ch < kFeatureChannels; ++ch) {
                const double s = box(sums[ch], stride, kx, ky, t.width, t.height);
                // Squared deviations are the sum of squares less the squared sum over n: samples 1
                // and 3 give 10 - 16 / 2 = 2.
                spread -= s * s / n;
            }
            // Flat placements keep their 0. The test also stops a spread that rounding has pushed
            // below 0 from reaching the square root.
            if (spread <= kFlatVariance * n) continue;
            out->scores[static_cast<size_t>(ky) * out->columns + kx] = static_cast<float>(dot[kx] / (t.norm * std::sqrt(spread)));
        }
    }
}

float correlationCoefficient(const Features& a, const ZeroMeanTemplate& zb) {
    const ZeroMeanTemplate za = zeroMean(a);
    if (za.norm == 0 || zb.norm == 0) return 0.0f;
    // The loop runs over the sizes of a and indexes zb with them, so both must have the same width
    // and height.
    double ab = 0;
    for (int ch = 0; ch < kFeatureChannels; ++ch)
        for (size_t i = 0; i < za.values[ch].size(); ++i) ab += double{za.values[ch][i]} * zb.values[ch][i];
    return static_cast<float>(ab / (za.norm * zb.norm));
}

}  // namespace qx::tracker

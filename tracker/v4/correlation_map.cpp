#include "correlation_map.h"

#include <algorithm>
#include <cmath>

#include "kernels/correlation_kernels.h"

namespace qx::tracker {
namespace {

// Variance below this (in grey levels squared, per pixel) is flat: noise, not structure.
constexpr double kFlatVariance = 1.0;

}  // namespace

ZeroMeanTemplate zeroMean(const float* values, int width, int height) {
    ZeroMeanTemplate t;
    t.width = width;
    t.height = height;
    const size_t n = static_cast<size_t>(width) * height;
    double sum = 0;
    for (size_t i = 0; i < n; ++i) sum += values[i];
    const double mean = sum / static_cast<double>(n);
    t.values.resize(n);
    double squares = 0;
    for (size_t i = 0; i < n; ++i) {
        t.values[i] = static_cast<float>(values[i] - mean);
        squares += double{t.values[i]} * t.values[i];
    }
    t.norm = squares > kFlatVariance * static_cast<double>(n) ? std::sqrt(squares) : 0.0;
    return t;
}

void normalisedCorrelation(const float* plane, int width, int height, const ZeroMeanTemplate& t, ScoreMap* out) {
    out->columns = width - t.width + 1;
    out->rows = height - t.height + 1;
    out->scores.assign(static_cast<size_t>(out->columns) * out->rows, 0.0f);
    if (out->columns < 1 || out->rows < 1 || t.norm == 0) return;
    // Summed-area tables of the plane and its squares, one row and column of zeros in front.
    const size_t stride = static_cast<size_t>(width) + 1;
    std::vector<double> sum(stride * (height + 1), 0.0), squares(sum.size(), 0.0);
    for (int i = 0; i < height; ++i) {
        double rowSum = 0, rowSquares = 0;
        for (int j = 0; j < width; ++j) {
            const double v = plane[static_cast<size_t>(i) * width + j];
            rowSum += v;
            rowSquares += v * v;
            sum[(i + 1) * stride + j + 1] = sum[i * stride + j + 1] + rowSum;
            squares[(i + 1) * stride + j + 1] = squares[i * stride + j + 1] + rowSquares;
        }
    }
    const double n = static_cast<double>(t.width) * t.height;
    std::vector<float> dot(out->columns);
    for (int ky = 0; ky < out->rows; ++ky) {
        std::fill(dot.begin(), dot.end(), 0.0f);
        for (int v = 0; v < t.height; ++v)
            fast::correlateRow(plane + static_cast<size_t>(ky + v) * width, &t.values[static_cast<size_t>(v) * t.width],
                               t.width, out->columns, dot.data());
        const size_t top = ky * stride, bottom = (ky + t.height) * stride;
        for (int kx = 0; kx < out->columns; ++kx) {
            const size_t l = kx, r = kx + t.width;
            const double s = sum[bottom + r] - sum[bottom + l] - sum[top + r] + sum[top + l];
            const double q = squares[bottom + r] - squares[bottom + l] - squares[top + r] + squares[top + l];
            const double spread = q - s * s / n;
            if (spread <= kFlatVariance * n) continue;
            out->scores[static_cast<size_t>(ky) * out->columns + kx] = static_cast<float>(dot[kx] / (t.norm * std::sqrt(spread)));
        }
    }
}

float correlationCoefficient(const float* a, const float* b, int count) {
    double ma = 0, mb = 0;
    for (int i = 0; i < count; ++i) {
        ma += a[i];
        mb += b[i];
    }
    ma /= count;
    mb /= count;
    double ab = 0, aa = 0, bb = 0;
    for (int i = 0; i < count; ++i) {
        const double da = a[i] - ma, db = b[i] - mb;
        ab += da * db;
        aa += da * da;
        bb += db * db;
    }
    if (aa <= kFlatVariance * count || bb <= kFlatVariance * count) return 0.0f;
    return static_cast<float>(ab / std::sqrt(aa * bb));
}

}  // namespace qx::tracker

// Separable 7-tap Gaussian blur.
#include <qx/analysis/filters.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "../image/guarded.h"
#include "filter_checks.h"
#include "kernels/filter_kernels.h"

namespace qx::analysis {
namespace {

constexpr int kReach = 3;  // taps on each side of the centre

// Rows pass through a ring of the seven source rows the current output row reads (floats for
// bytes, copies for words) and one vertically blurred row; an output row is written only after
// every source row it replaces is in the ring, so dst may be src.
template <class Cell> struct BlurRows {
    BlurRows(size_t width) : ring(7 * width), blurred(width), width(width) {}
    Cell* slot(int sourceRow) { return ring.data() + width * static_cast<size_t>(sourceRow % 7); }
    std::vector<Cell> ring;
    std::vector<Cell> blurred;
    size_t width;
};

void blurBytes(const qx_bitmap_st* src, qx_bitmap_st* dst, const Gauss7Kernel& kernel) {
    const int width = src->width;
    BlurRows<float> rows(static_cast<size_t>(width));
    for (int y = 0; y < 6; ++y) fast::samplesToFloats(row(src, y), rows.slot(y), width, 1);
    for (int y = kReach; y < src->height - kReach; ++y) {
        fast::samplesToFloats(row(src, y + kReach), rows.slot(y + kReach), width, 1);
        const float* taps[7];
        for (int k = 0; k < 7; ++k) taps[k] = rows.slot(y - kReach + k);
        fast::gauss7Floats(taps, rows.blurred.data(), width, kernel);
        for (int k = 0; k < 7; ++k) taps[k] = rows.blurred.data() + k;
        fast::gauss7FloatsToBytes(taps, row(dst, y) + kReach, width - 2 * kReach, kernel);
    }
}

void blurWords(const qx_bitmap_st* src, qx_bitmap_st* dst, const Gauss7Kernel& kernel) {
    const int width = src->width;
    const size_t lineBytes = rowBytes(src);
    BlurRows<uint8_t> rows(lineBytes);
    for (int y = 0; y < 6; ++y) std::memcpy(rows.slot(y), row(src, y), lineBytes);
    for (int y = kReach; y < src->height - kReach; ++y) {
        std::memcpy(rows.slot(y + kReach), row(src, y + kReach), lineBytes);
        const uint8_t* taps[7];
        for (int k = 0; k < 7; ++k) taps[k] = rows.slot(y - kReach + k);
        fast::gauss7(taps, rows.blurred.data(), width, 2, kernel);
        for (int k = 0; k < 7; ++k) taps[k] = rows.blurred.data() + 2 * k;
        fast::gauss7(taps, row(dst, y) + 2 * kReach, width - 2 * kReach, 2, kernel);
    }
}

int gaussian(const qx_bitmap_st* src, qx_bitmap_st* dst, double sigma) {
    const int status = checkGrayPair(src, dst, QX_FILTER_GAUSSIAN_ERR_DEPTH, true);
    if (status < 0) return status;
    if (!(sigma > 0.0) || !std::isfinite(sigma)) return QX_IMG_ERR_SIZE;
    if (src->width <= 2 * kReach || src->height <= 2 * kReach) return QX_IMG_OK;  // no pixel far enough from an edge
    const Gauss7Kernel kernel = makeGauss7Kernel(sigma, src->bitPerPixel);
    if (sampleBytes(src) == 1)
        blurBytes(src, dst, kernel);
    else
        blurWords(src, dst, kernel);
    return QX_IMG_OK;
}

}  // namespace
}  // namespace qx::analysis

extern "C" QX_TESSALY_API int QX_Filter_Gaussian(const qx_bitmap_st* src, qx_bitmap_st* dst, double sigma) {
    return qx::image::guarded(QX_IMG_ERR_NOMEM, [&] { return qx::analysis::gaussian(src, dst, sigma); });
}

// Separable 7-tap Gaussian blur through a temporary picture (so dst may be src).
#include <qx/analysis/filters.h>

#include <cmath>
#include <vector>

#include "../image/guarded.h"
#include "filter_checks.h"
#include "kernels/filter_kernels.h"

namespace qx::analysis {
namespace {

constexpr int kReach = 3;  // taps on each side of the centre

int gaussian(const qx_bitmap_st* src, qx_bitmap_st* dst, double sigma) {
    const int status = checkGrayPair(src, dst, QX_FILTER_GAUSSIAN_ERR_DEPTH, true);
    if (status < 0) return status;
    if (!(sigma > 0.0) || !std::isfinite(sigma)) return QX_IMG_ERR_SIZE;
    const int width = src->width, height = src->height;
    if (width <= 2 * kReach || height <= 2 * kReach) return QX_IMG_OK;  // no pixel far enough from an edge

    const Gauss7Kernel kernel = makeGauss7Kernel(sigma, src->bitPerPixel);
    const int bytes = sampleBytes(src);
    const size_t lineBytes = rowBytes(src);
    const int rows = height - 2 * kReach;
    // Vertical pass for the rows the horizontal pass reads: t row i is picture row i + 3.
    std::vector<uint8_t> temp(lineBytes * static_cast<size_t>(rows));
    for (int i = 0; i < rows; ++i) {
        const uint8_t* taps[7];
        for (int k = 0; k < 7; ++k) taps[k] = row(src, i + k);
        fast::gauss7(taps, temp.data() + lineBytes * i, width, bytes, kernel);
    }
    const int columns = width - 2 * kReach;
    for (int i = 0; i < rows; ++i) {
        const uint8_t* t = temp.data() + lineBytes * i;
        const uint8_t* taps[7];
        for (int k = 0; k < 7; ++k) taps[k] = t + static_cast<ptrdiff_t>(k) * bytes;
        fast::gauss7(taps, row(dst, i + kReach) + kReach * bytes, columns, bytes, kernel);
    }
    return QX_IMG_OK;
}

}  // namespace
}  // namespace qx::analysis

extern "C" QX_TESSALY_API int QX_Filter_Gaussian(const qx_bitmap_st* src, qx_bitmap_st* dst, double sigma) {
    return qx::image::guarded(QX_IMG_ERR_NOMEM, [&] { return qx::analysis::gaussian(src, dst, sigma); });
}

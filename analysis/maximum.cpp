// Maximum over a 6x6 window (three pixels left and up, two right and down), in two passes: each
// source row's horizontal maxima once into a ring of six rows, then the vertical maximum of those.
#include <qx/analysis/filters.h>

#include <algorithm>
#include <vector>

#include "../image/guarded.h"
#include "filter_checks.h"
#include "kernels/filter_kernels.h"

namespace qx::analysis {
namespace {

constexpr int kBefore = 3;  // window rows (columns) above (left of) the pixel
constexpr int kAfter = 2;   // window rows (columns) below (right of) the pixel
constexpr int kSpan = kBefore + kAfter + 1;

int maximum(const qx_bitmap_st* src, qx_bitmap_st* dst) {
    const int status = checkGrayPair(src, dst, QX_IMG_ERR_FORMAT, true);
    if (status < 0) return status;
    const int width = src->width, height = src->height;
    const int bytes = sampleBytes(src);
    const size_t lineBytes = rowBytes(src);
    std::vector<uint8_t> ring(lineBytes * kSpan);
    auto slot = [&](int sourceRow) { return ring.data() + lineBytes * (sourceRow % kSpan); };
    int ready = 0;  // source rows whose horizontal maxima are in the ring
    for (int y = 0; y < height; ++y) {
        const int last = std::min(height - 1, y + kAfter);
        for (; ready <= last; ++ready) fast::maxRow6(row(src, ready), slot(ready), width, bytes);
        const int first = std::max(0, y - kBefore);
        const uint8_t* rows[kSpan];
        for (int j = first; j <= last; ++j) rows[j - first] = slot(j);
        fast::maxRows(rows, last - first + 1, row(dst, y), width, bytes);
    }
    return QX_IMG_OK;
}

}  // namespace
}  // namespace qx::analysis

extern "C" QX_TESSALY_API int QX_Filter_Maximum(const qx_bitmap_st* src, qx_bitmap_st* dst) {
    return qx::image::guarded(QX_IMG_ERR_NOMEM, [&] { return qx::analysis::maximum(src, dst); });
}

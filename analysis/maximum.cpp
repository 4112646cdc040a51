// Maximum over a 6x6 window (three pixels left and up, two right and down). Each source row's
// horizontal maxima H are taken once, then the maxima of row pairs P[j] = max(H[j], H[j + 1]), so
// that an inner output row is the maximum of three pair rows; both live in rings.
#include <qx/analysis/filters.h>

#include <algorithm>
#include <vector>

#include <platform/export_guard.h>
#include "filter_checks.h"
#include "kernels/filter_kernels.h"

namespace qx::analysis {
namespace {

constexpr int kBefore = 3;  // window rows (columns) above (left of) the pixel
constexpr int kAfter = 2;   // window rows (columns) below (right of) the pixel
constexpr int kRing = kBefore + kAfter + 1;

int maximum(const qx_bitmap_st* src, qx_bitmap_st* dst) {
    const int status = checkGrayPair(src, dst, QX_IMG_ERR_FORMAT, true);
    if (status < 0) return status;
    const int width = src->width, height = src->height;
    const int bytes = sampleBytes(src);
    const size_t lineBytes = rowBytes(src);
    std::vector<uint8_t> rowMaxima(lineBytes * kRing), pairMaxima(lineBytes * kRing);
    auto h = [&](int j) { return rowMaxima.data() + lineBytes * (j % kRing); };
    auto p = [&](int j) { return pairMaxima.data() + lineBytes * (j % kRing); };
    int rowsReady = 0, pairsReady = 0;
    for (int y = 0; y < height; ++y) {
        const int last = std::min(height - 1, y + kAfter);
        for (; rowsReady <= last; ++rowsReady) fast::maxRow6(row(src, rowsReady), h(rowsReady), width, bytes);
        for (; pairsReady + 1 < rowsReady; ++pairsReady) {
            const uint8_t* two[2] = {h(pairsReady), h(pairsReady + 1)};
            fast::maxRows(two, 2, p(pairsReady), width, bytes);
        }
        const uint8_t* rows[kRing];
        if (y >= kBefore && y + kAfter < height) {
            rows[0] = p(y - 3);
            rows[1] = p(y - 1);
            rows[2] = p(y + 1);
            fast::maxRows(rows, 3, row(dst, y), width, bytes);
            continue;
        }
        const int first = std::max(0, y - kBefore);  // near the top or bottom: the rows there are
        for (int j = first; j <= last; ++j) rows[j - first] = h(j);
        fast::maxRows(rows, last - first + 1, row(dst, y), width, bytes);
    }
    return QX_IMG_OK;
}

}  // namespace
}  // namespace qx::analysis

extern "C" QX_TESSALY_API int QX_Filter_Maximum(const qx_bitmap_st* src, qx_bitmap_st* dst) {
    return qx::platform::guarded<int>(QX_IMG_ERR_NOMEM, [&] { return qx::analysis::maximum(src, dst); });
}

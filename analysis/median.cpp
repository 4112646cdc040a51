// 3x3 median of the interior pixels.
#include <qx/analysis/filters.h>

#include <platform/export_guard.h>
#include "filter_checks.h"
#include "kernels/filter_kernels.h"

namespace qx::analysis {
namespace {

int median(const qx_bitmap_st* src, qx_bitmap_st* dst) {
    const int status = checkGrayPair(src, dst, QX_IMG_ERR_FORMAT, true);
    if (status < 0) return status;
    const int bytes = sampleBytes(src);
    // The largest sample value doubles as the bit mask for the row kernel.
    const uint32_t mask = static_cast<uint32_t>(maxSample(src));
    // Narrow pictures succeed with dst untouched, but only after the checks, so a bad format is
    // still reported. Heights under 3 need no such test: the loop from 1 to height - 2 is then
    // empty. Rows 0 and height - 1 have no full window and are skipped.
    if (src->width < 3) return QX_IMG_OK;
    for (int y = 1; y < src->height - 1; ++y)
        fast::median3x3Row(row(src, y - 1), row(src, y), row(src, y + 1), row(dst, y), src->width, bytes, mask);
    return QX_IMG_OK;
}

}  // namespace
}  // namespace qx::analysis

extern "C" QX_TESSALY_API int QX_Filter_Median(const qx_bitmap_st* src, qx_bitmap_st* dst) {
    return qx::platform::guarded<int>(QX_IMG_ERR_NOMEM, [&] { return qx::analysis::median(src, dst); });
}

// Sobel, Prewitt and Roberts: one row runner over the shared gradient kernel.
#include <qx/analysis/edges.h>

#include <platform/export_guard.h>
#include "filter_checks.h"
#include "kernels/edge_kernels.h"

namespace qx::analysis {
namespace {

// Writes interior rows straight from the source without row copies. Row y of src is read again for
// output row y + 1, so dst must not share pixels with src. The first and last rows of dst are not
// written.
int gradientMagnitude(const qx_bitmap_st* src, qx_bitmap_st* dst, GradientOperator op) {
    const int status = checkGrayPair(src, dst, QX_IMG_ERR_FORMAT, true);
    if (status < 0) return status;
    // Returns success with dst unchanged. Pictures of fewer than three rows end the same way,
    // because the loop below is then empty.
    if (src->width < 3) return QX_IMG_OK;  // no interior pixel
    for (int y = 1; y < src->height - 1; ++y)
        fast::gradientRow(op, row(src, y - 1), row(src, y), row(src, y + 1), row(dst, y), src->width, sampleBytes(src),
                          maxSample(src));
    return QX_IMG_OK;
}

}  // namespace
}  // namespace qx::analysis

using qx::analysis::GradientOperator;
using qx::platform::guarded;

// The three exports differ only in the operator handed to gradientRow; checks, border handling and
// limits are common.
extern "C" QX_TESSALY_API int QX_EDA_Sobel(const qx_bitmap_st* src, qx_bitmap_st* dst) {
    return guarded<int>(QX_IMG_ERR_NOMEM,
                        [&] { return qx::analysis::gradientMagnitude(src, dst, GradientOperator::sobel); });
}

extern "C" QX_TESSALY_API int QX_EDA_Prewitt(const qx_bitmap_st* src, qx_bitmap_st* dst) {
    return guarded<int>(QX_IMG_ERR_NOMEM,
                        [&] { return qx::analysis::gradientMagnitude(src, dst, GradientOperator::prewitt); });
}

extern "C" QX_TESSALY_API int QX_EDA_Roberts(const qx_bitmap_st* src, qx_bitmap_st* dst) {
    return guarded<int>(QX_IMG_ERR_NOMEM,
                        [&] { return qx::analysis::gradientMagnitude(src, dst, GradientOperator::roberts); });
}

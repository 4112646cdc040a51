/*
 * Decides whether a filter may work on a source and destination pair, returning the first failed
 * check's code; both bitmaps are verified before their depths and sizes are compared.
 */
#include "filter_checks.h"

namespace qx::analysis {

int checkGrayPair(const qx_bitmap_st* src, const qx_bitmap_st* dst, int depthError, bool sameSize) {
    int status = image::verifyPixels(src);
    if (status < 0) return status;
    status = image::verifyPixels(dst);
    if (status < 0) return status;
    if (src->bitPerPixel > 16) return depthError;
    if (dst->bitPerPixel != src->bitPerPixel) return QX_IMG_ERR_DEPTH_MISMATCH;
    if (sameSize && (dst->width < src->width || dst->height < src->height)) return QX_IMG_ERR_SIZE_MISMATCH;
    return QX_IMG_OK;
}

}  // namespace qx::analysis

// Rotation about the picture centre by any angle, nearest-neighbour.
#include <qx/analysis/filters.h>

#include <cmath>

#include <platform/export_guard.h>
#include "filter_checks.h"
#include "kernels/sample_access.h"

namespace qx::analysis {
namespace {

// Walks the destination and computes which source position lands on each pixel, so the result has
// no holes. The source is read in any order while dst is being written, so the two must not share
// pixels.
template <class T> void rotate(const qx_bitmap_st* src, qx_bitmap_st* dst, double c, double s) {
    // Each picture has its own centre, so the centres coincide even where the sizes differ. Odd
    // sizes keep their half: width 5 has its centre at 2.5.
    const double halfSrcW = src->width * 0.5, halfSrcH = src->height * 0.5;
    const double halfDstW = dst->width * 0.5, halfDstH = dst->height * 0.5;
    for (int y = 0; y < dst->height; ++y) {
        uint8_t* out = row(dst, y);
        const double dy = y - halfDstH;
        for (int x = 0; x < dst->width; ++x) {
            const double dx = x - halfDstW;
            const double fx = dx * c - dy * s + halfSrcW;
            const double fy = dx * s + dy * c + halfSrcH;
            // Tested before truncation so that positions far outside never meet an int; truncation
            // toward zero still lets (-1, 0) read column or row 0.
            T value = 0;
            if (fx > -1.0 && fy > -1.0 && fx < src->width && fy < src->height)
                value = loadSample<T>(row(src, static_cast<int>(fy)), static_cast<int>(fx));
            // Positions outside the source are stored as 0, so every destination pixel is written.
            storeSample<T>(out, x, value);
        }
    }
}

int rotation(const qx_bitmap_st* src, qx_bitmap_st* dst, double angle) {
    const int status = checkGrayPair(src, dst, QX_IMG_ERR_FORMAT, false);
    if (status < 0) return status;
    // Negated because the mapping runs from destination to source. At angle 90, c is about 0 and s
    // is -1, so the pixel 10 to the right of the centre reads the source 10 rows before its
    // centre.
    const double theta = -angle * M_PI / 180.0;
    const double c = std::cos(theta), s = std::sin(theta);
    if (sampleBytes(src) == 1)
        rotate<uint8_t>(src, dst, c, s);
    else
        rotate<uint16_t>(src, dst, c, s);
    return QX_IMG_OK;
}

}  // namespace
}  // namespace qx::analysis

extern "C" QX_TESSALY_API int QX_Filter_Rotation(const qx_bitmap_st* src, qx_bitmap_st* dst, double angle) {
    return qx::platform::guarded<int>(QX_IMG_ERR_NOMEM, [&] { return qx::analysis::rotation(src, dst, angle); });
}

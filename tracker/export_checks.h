// What every flat export of Pursek does around its work: the shim that keeps exceptions inside the
// library, and the argument checks the trackers share.
#pragma once

#include <qx/image/bitmap.h>
#include <qx/image/geometry.h>

#include <platform/export_guard.h>

#include <cstdint>

namespace qx::tracker {

using qx::platform::guarded;

// A rectangle of some area lying wholly inside a width x height frame (sums in 64 bits).
inline bool insideFrame(const qx_rect_st& r, int width, int height) {
    return r.width >= 1 && r.height >= 1 && r.x >= 0 && r.y >= 0 && int64_t{r.x} + r.width <= width &&
           int64_t{r.y} + r.height <= height;
}

// 0 for a bitmap with pixels to read, else the code of QX_BMP_Verify or -1 for null pixels.
inline int usable(const qx_bitmap_st* src) {
    const int status = QX_BMP_Verify(src);
    if (status < 0) return status;
    return src->data ? 0 : QX_IMG_ERR_NULL;
}

}  // namespace qx::tracker

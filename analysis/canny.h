// The Canny detector, shared by its export and by edge matching.
#pragma once

#include <qx/image/bitmap.h>
#include <qx/image/geometry.h>

namespace qx::analysis {

// QX_EDA_Canny without the exception guard: the checks and codes of its contract, then the edge
// map of roi in dst. Throws std::bad_alloc when its working rows cannot be had.
int canny(const qx_bitmap_st* src, qx_bitmap_st* dst, const qx_rect_st* roi, int high, int low);

}  // namespace qx::analysis

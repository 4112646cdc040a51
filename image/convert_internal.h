// Helpers shared by the conversion sources.
#pragma once

#include <qx/image/bitmap.h>

namespace qx::image {

// Views of src and dst cut to their common width and height.
void commonViews(const qx_bitmap_st* src, const qx_bitmap_st* dst, qx_bitmap_st* from, qx_bitmap_st* to);

}  // namespace qx::image

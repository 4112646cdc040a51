#include "mosaic.h"

#include <algorithm>

#include <qx/analysis/filters.h>

namespace qx_redact {

bool apply_mosaic(qx_bitmap_st* frame, const Rect& rect, int block) {
    if (rect.empty()) return true;
    qx_rect_st r;
    r.x = rect.x;
    r.y = rect.y;
    r.width = rect.w;
    r.height = rect.h;
    return QX_Filter_Mosaic(frame, frame, &r, block) >= 0;
}

int default_block_size(int width, int height) { return std::max(8, std::min(width, height) / 30); }

}  // namespace qx_redact

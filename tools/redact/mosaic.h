// The mosaic that covers a target, through the filter of the Tessaly library.
#pragma once

#include <qx/image/bitmap.h>

#include "rect.h"

namespace qx_redact {

// Covers `rect` of the 24-bit `frame` with blocks of `block` pixels (in place). False when the
// mosaic filter refused the call.
bool apply_mosaic(qx_bitmap_st* frame, const Rect& rect, int block);

// The mosaic block size for a frame when --block is not given: fine enough to keep the shape
// of a small target, coarse enough to hide detail on large frames.
int default_block_size(int width, int height);

}  // namespace qx_redact

// The mosaic that covers a target, through the filter of the Tessaly library.
#pragma once

#include <qx/image/bitmap.h>

#include "rect.h"

namespace qx_redact {

// Covers `rect` of the 24-bit `frame` with blocks of `block` pixels (in place). False when the
// mosaic filter refused the call.
bool apply_mosaic(qx_bitmap_st* frame, const Rect& rect, int block);

// The mosaic block size for a cover when --block is not given: coarse enough to hide detail on
// large frames, but never more than a quarter of the cover's shorter side, so that a small target
// is cut into several blocks each way and its outline is not left to recognise.
int default_block_size(int width, int height, const Rect& cover);

}  // namespace qx_redact

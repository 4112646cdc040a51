// Puts the cover of the chosen style over a rectangle of a 24-bit picture, in place.
#pragma once

#include <qx/image/bitmap.h>

#include "cover_style.h"
#include "rect.h"

namespace qx_redact {

struct CoverSettings {
    CoverStyle style = CoverStyle::mosaic;
    int block = 0;     // mosaic block size; 0: chosen for each cover (default_block_size)
    BoxColor color{};  // the box's colour
};

// Covers `rect` (clipped to the picture) of the 24-bit `frame`. False when the mosaic filter
// refused the call.
bool apply_cover(qx_bitmap_st* frame, const Rect& rect, const CoverSettings& settings);

// The blur's box radius for a rectangle: three box passes of it blur about as much as a Gaussian
// of a quarter of the rectangle's size, which leaves no feature of a face or a plate readable.
int blur_radius(const Rect& rect);

}  // namespace qx_redact

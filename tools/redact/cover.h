// Puts the cover of the chosen style over a rectangle of a picture, in place: on each plane of a
// decoded YUV picture (chroma at its own resolution) or on a 24-bit BGR bitmap.
#pragma once

#include <cstdint>

#include <qx/image/bitmap.h>

#include "cover_style.h"
#include "plane_picture.h"
#include "rect.h"

namespace qx_redact {

struct CoverSettings {
    CoverStyle style = CoverStyle::mosaic;
    int block = 0;     // mosaic block size; 0: chosen for each cover (default_block_size)
    BoxColor color{};  // the box's colour
};

// How the covers meet one kind of picture: the box's samples, and the corner of a rectangle at
// which the mosaic's grid starts (the top-left corner as the user sees the picture, which lies
// elsewhere in a picture stored turned).
struct CoverCanvas {
    uint16_t box[3][3] = {};  // the --color's sample by plane and channel
    bool grid_from_right = false;
    bool grid_from_bottom = false;
};

// The canvas of 24-bit BGR pictures seen as they are: the colour's bytes, the grid from the top left.
CoverCanvas bgr_canvas(const BoxColor& color);

// Covers `rect` (clipped to the picture) of `picture`. False for a picture without planes.
bool apply_cover(const PlanePicture& picture, const CoverCanvas& canvas, const Rect& rect,
                 const CoverSettings& settings);
// The same on a 24-bit BGR bitmap.
bool apply_cover(qx_bitmap_st* frame, const Rect& rect, const CoverSettings& settings);

// The blur's box radius for a rectangle: three box passes of it blur about as much as a Gaussian
// of a quarter of the rectangle's size, which leaves no feature of a face or a plate readable.
int blur_radius(const Rect& rect);

}  // namespace qx_redact

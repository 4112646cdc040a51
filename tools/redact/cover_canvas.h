// The covers' canvas for the pictures the encoder is given: the box's colour in their samples,
// and where the mosaic's grid starts when the picture is written turned from how it is shown.
#pragma once

#include "cover.h"
#include "ffmpeg_api.h"
#include "plane_colour.h"

namespace qx_redact {

// For pictures of `format` that `to_upright` clockwise quarter turns show upright. False when
// the colour cannot be converted to the format.
bool plane_canvas(const BoxColor& color, AVPixelFormat format, const PlaneColour& colour, int to_upright,
                  CoverCanvas* canvas);

}  // namespace qx_redact

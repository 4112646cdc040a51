// The colour matrix and range between the video's YUV samples and BGR pictures: the decoder's
// choice for the input, so that every conversion of the tool (the tracking copy, the contact
// sheet, the box's colour, the way back for inputs the encoder cannot take as decoded) agrees
// with the pictures the decoder gives.
#pragma once

#include "ffmpeg_api.h"
#include "source_facts.h"

namespace qx_redact {

struct PlaneColour {
    int matrix = SWS_CS_ITU709;  // SWS_CS_*
    bool full_range = false;
};

// Full ("JPEG") range: the input says so or has a yuvj sample format.
bool full_range(const SourceFacts& source);
// The input's matrix (BT.601 for untagged video up to 1024 x 576, BT.709 above) and range.
PlaneColour plane_colour_of(const SourceFacts& source, int width, int height);

// Gives `scaler` between BGR and YUV the colour's matrix and range on its YUV side.
void apply_plane_colour(SwsContext* scaler, const PlaneColour& colour, bool yuv_is_source);

}  // namespace qx_redact

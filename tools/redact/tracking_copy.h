// The tracking copy of a frame made from its planes: upright, at the tracking scale. 8-bit 4:2:0
// pictures that the scale halves (1080p) are shrunk plane by plane into a 4:2:2 picture of the
// tracking size (each pixel its luma block's mean, each chroma sample shared by two pixels) and
// converted by swscale's fast converter; any other picture is converted whole as the decoder
// would and then shrunk. Used by one thread at a time; each thread that makes copies keeps its own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ffmpeg_api.h"
#include "image.h"
#include "plane_colour.h"
#include "tracking_scale.h"
#include "upright_picture.h"

namespace qx_redact {

class TrackingCopy {
public:
    TrackingCopy(const TrackingScale& scale, const PlaneColour& colour)
        : m_scale(scale), m_upright(colour), m_colour(colour) {}

    // `out` = the tracking copy of `planes`, a picture that `turns` clockwise quarter turns show
    // upright. False with a reason.
    bool make(const PlanesRef& planes, int turns, BgrImage* out, std::string* error);

private:
    // The fast way into `out` (not turned); false for pictures it does not serve.
    bool shrink_planes(const PlanesRef& planes, BgrImage* out, std::string* error);

    const TrackingScale& m_scale;
    UprightPicture m_upright;
    PlaneColour m_colour;
    BgrImage m_picture;            // the whole picture, for the other pictures
    BgrImage m_stored;             // the fast way's copy before the turn
    std::vector<uint8_t> m_small;  // the 4:2:2 planes of the tracking size
    ScalerPtr m_scaler;            // their conversion, for the size in m_scaler_size
    int m_scaler_size[2] = {};
};

}  // namespace qx_redact

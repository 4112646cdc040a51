// YUV planes turned into an upright 24-bit BGR picture of a chosen size: the tracking copy of a
// frame (shrunk straight from the planes, so the whole frame is never converted) and the contact
// sheet's frames. Used by one thread at a time; each thread that converts keeps its own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ffmpeg_api.h"
#include "image.h"
#include "plane_colour.h"

namespace qx_redact {

// The samples of a picture as FFmpeg lays them out.
struct PlanesRef {
    const uint8_t* const* data;
    const int* stride;
    AVPixelFormat format;
    int width;
    int height;
};

class UprightPicture {
public:
    explicit UprightPicture(const PlaneColour& colour) : m_colour(colour) {}

    // `out` = `planes` scaled (each pixel the mean of the area it stands for) and turned by
    // `turns` clockwise quarter turns into a picture of `width` x `height` (the size after the
    // turn). False with a reason.
    bool make(const PlanesRef& planes, int turns, int width, int height, BgrImage* out, std::string* error);

private:
    PlaneColour m_colour;
    ScalerPtr m_scaler;  // for the sizes and format of m_key
    int m_key[5] = {};
    BgrImage m_stored;  // the picture before the turn
};

}  // namespace qx_redact

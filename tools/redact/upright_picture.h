// YUV planes turned into an upright 24-bit BGR picture, as the decoder would have given it: for
// the frames a tracker or the contact sheet needs. Used by one thread at a time; each thread that
// converts keeps its own.
#pragma once

#include <cstdint>
#include <string>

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

// `out` = `in` turned by `turns` clockwise quarter turns. False when the turn failed.
bool turn_picture(const BgrImage& in, int turns, BgrImage* out);

class UprightPicture {
public:
    explicit UprightPicture(const PlaneColour& colour) : m_colour(colour) {}

    // `out` = `planes` turned by `turns` clockwise quarter turns. False with a reason.
    bool make(const PlanesRef& planes, int turns, BgrImage* out, std::string* error);

private:
    PlaneColour m_colour;
    ScalerPtr m_scaler;  // for the size and format of m_key
    int m_key[3] = {};
    BgrImage m_stored;  // the picture before the turn
};

}  // namespace qx_redact

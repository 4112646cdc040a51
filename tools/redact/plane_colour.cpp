/*
 * Works out which YUV matrix and range a video uses, from its tags or, without a usable matrix
 * tag, from its size, and sets a libswscale context to them.
 */
#include "plane_colour.h"

namespace qx_redact {
namespace {

constexpr int kStandardDefinitionWidth = 1024;  // the decoder's rule for untagged video:
constexpr int kStandardDefinitionHeight = 576;  // BT.601 up to this size, BT.709 above

}  // namespace

bool full_range(const SourceFacts& s) {
    switch (s.pixel_format) {
        // The yuvj formats mean full range by themselves, so the range tag is not consulted for
        // them.
        case AV_PIX_FMT_YUVJ420P:
        case AV_PIX_FMT_YUVJ422P:
        case AV_PIX_FMT_YUVJ444P:
        case AV_PIX_FMT_YUVJ440P:
        case AV_PIX_FMT_YUVJ411P: return true;
        default: return s.color_range == AVCOL_RANGE_JPEG;
    }
}

PlaneColour plane_colour_of(const SourceFacts& s, int width, int height) {
    PlaneColour c;
    c.full_range = full_range(s);
    // An RGB tag names no YUV matrix, so it falls back to the size like a missing one. Both sides
    // must fit: 1024 x 576 gets BT.601, 720 x 1280 gets BT.709.
    if (s.color_space != AVCOL_SPC_UNSPECIFIED && s.color_space != AVCOL_SPC_RGB && s.color_space < AVCOL_SPC_NB)
        c.matrix = s.color_space;
    else
        c.matrix = width <= kStandardDefinitionWidth && height <= kStandardDefinitionHeight ? SWS_CS_ITU601
                                                                                            : SWS_CS_ITU709;
    return c;
}

void apply_plane_colour(SwsContext* scaler, const PlaneColour& colour, bool yuv_is_source) {
    const int* table = sws_getCoefficients(colour.matrix);
    const int range = colour.full_range ? 1 : 0;
    // The BGR side is always full range.
    sws_setColorspaceDetails(scaler, table, yuv_is_source ? range : 1, table, yuv_is_source ? 1 : range, 0, 1 << 16,
                             1 << 16);
}

}  // namespace qx_redact

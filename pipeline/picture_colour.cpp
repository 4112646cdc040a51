/*
 * Brings a scaler's YUV input settings in line with a given frame: picture_colour_apply gets the
 * matrix and range from the other two functions and changes the scaler only when either differs
 * from what it holds.
 */
#include "picture_colour.h"

#include <cstring>

namespace {

constexpr int kSdMaxWidth = 1024;
constexpr int kSdMaxHeight = 576;

bool is_yuv(AVPixelFormat format) {
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(format);
    // Grey has one component, or two with alpha, so asking for three leaves it out; a format
    // without a descriptor counts as not YUV.
    return d && !(d->flags & (AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_PAL)) && d->nb_components >= 3;
}

}  // namespace

int picture_colour_matrix(const AVFrame* frame) {
    switch (frame->colorspace) {
    case AVCOL_SPC_BT709:
        return SWS_CS_ITU709;
    case AVCOL_SPC_BT470BG:
    case AVCOL_SPC_SMPTE170M:
        return SWS_CS_ITU601;
    case AVCOL_SPC_SMPTE240M:
        return SWS_CS_SMPTE240M;
    case AVCOL_SPC_FCC:
        return SWS_CS_FCC;
    case AVCOL_SPC_BT2020_NCL:
    case AVCOL_SPC_BT2020_CL:
        return SWS_CS_BT2020;
    default:
        // Both limits must hold: 720 x 576 gives BT.601, while 1024 x 768 is too high and gives
        // BT.709.
        return frame->width <= kSdMaxWidth && frame->height <= kSdMaxHeight ? SWS_CS_ITU601 : SWS_CS_ITU709;
    }
}

bool picture_full_range(const AVFrame* frame) {
    // The yuvj formats mean full range by themselves, so color_range is consulted only for the
    // others.
    switch (frame->format) {
    case AV_PIX_FMT_YUVJ420P:
    case AV_PIX_FMT_YUVJ422P:
    case AV_PIX_FMT_YUVJ444P:
    case AV_PIX_FMT_YUVJ440P:
    case AV_PIX_FMT_YUVJ411P:
        return true;
    default:
        return frame->color_range == AVCOL_RANGE_JPEG;
    }
}

int picture_colour_apply(SwsContext* scaler, const AVFrame* frame) {
    if (!is_yuv(static_cast<AVPixelFormat>(frame->format))) return 0;
    const int* wanted = sws_getCoefficients(picture_colour_matrix(frame));
    const int srcRange = picture_full_range(frame) ? 1 : 0;
    int *inv = nullptr, *table = nullptr;
    int haveSrcRange = 0, dstRange = 0, brightness = 0, contrast = 0, saturation = 0;
    if (sws_getColorspaceDetails(scaler, &inv, &haveSrcRange, &table, &dstRange, &brightness, &contrast,
                                 &saturation) < 0)
        return 0;  // a scaler without YUV to RGB tables
    // Setting the details makes swscale rebuild its tables, so a frame with unchanged colours
    // skips it.
    if (haveSrcRange == srcRange && std::memcmp(inv, wanted, 4 * sizeof(int)) == 0) return 0;
    // BGR pictures are full range; the output table is swscale's default, the input's the frame's.
    return sws_setColorspaceDetails(scaler, wanted, srcRange, table, 1, brightness, contrast, saturation);
}

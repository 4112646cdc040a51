#include "cover_canvas.h"

#include <cstring>
#include <vector>

namespace qx_redact {

bool plane_canvas(const BoxColor& color, AVPixelFormat format, const PlaneColour& colour, int to_upright,
                  CoverCanvas* canvas) {
    // The shown picture's top-left corner, where the grid starts, in the picture as written.
    canvas->grid_from_bottom = to_upright == 1 || to_upright == 2;
    canvas->grid_from_right = to_upright == 2 || to_upright == 3;
    // A small picture of the colour through the same conversion as the pictures themselves.
    constexpr int kSide = 16;
    std::vector<uint8_t> bgr(kSide * kSide * 3);
    for (size_t i = 0; i < bgr.size(); i += 3) {
        bgr[i] = color.blue;
        bgr[i + 1] = color.green;
        bgr[i + 2] = color.red;
    }
    ScalerPtr scaler(
        sws_getContext(kSide, kSide, AV_PIX_FMT_BGR24, kSide, kSide, format, SWS_POINT, nullptr, nullptr, nullptr));
    FramePtr out(av_frame_alloc());
    if (!scaler || !out) return false;
    apply_plane_colour(scaler.get(), colour, false);
    out->format = format;
    out->width = kSide;
    out->height = kSide;
    if (av_frame_get_buffer(out.get(), 0) < 0) return false;
    const uint8_t* src[1] = {bgr.data()};
    const int src_stride[1] = {kSide * 3};
    sws_scale(scaler.get(), src, src_stride, 0, kSide, out->data, out->linesize);
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(format);
    for (int p = 0; p < d->nb_components && p < 3; ++p) {
        // The middle, away from any edge the chroma filter sees.
        const uint8_t* at = out->data[p] + (kSide / 4) * out->linesize[p] +
                            (kSide / 4) * (d->comp[0].depth > 8 ? 2 : 1);
        uint16_t value = *at;
        if (d->comp[0].depth > 8) std::memcpy(&value, at, 2);
        canvas->box[p][0] = value;
    }
    return true;
}

}  // namespace qx_redact

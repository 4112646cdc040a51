/*
 * Views of a bitmap's or a frame's samples are built here without copying them; a frame layout
 * these planes cannot describe comes back with count 0, which the caller has to test for.
 */
#include "plane_picture.h"

#include "ffmpeg_api.h"

namespace qx_redact {

PlanePicture bgr_planes(qx_bitmap_st* bmp) {
    PlanePicture p;
    p.width = bmp->width;
    p.height = bmp->height;
    p.count = 1;
    p.planes[0] = {static_cast<uint8_t*>(bmp->data), bmp->bytePerLine, 0, 0, 3, 1};
    return p;
}

PlanePicture frame_planes(AVFrame* frame, int width, int height) {
    PlanePicture p;
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(frame->format));
    if (!d || (d->flags & (AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_BE)) ||
        !(d->flags & AV_PIX_FMT_FLAG_PLANAR || d->nb_components == 1) || d->nb_components > 3 || d->comp[0].depth > 16)
        return p;
    p.width = width;
    p.height = height;
    p.count = d->nb_components;
    for (int i = 0; i < p.count; ++i) {
        const bool chroma = i == 1 || i == 2;
        // With 4:2:0 both shifts are 1, so a 1920x1080 picture has chroma planes of 960x540. The
        // first component's depth sets the sample size for all planes.
        p.planes[i] = {frame->data[i],
                       frame->linesize[i],
                       chroma ? d->log2_chroma_w : 0,
                       chroma ? d->log2_chroma_h : 0,
                       1,
                       d->comp[0].depth > 8 ? 2 : 1};
    }
    return p;
}

}  // namespace qx_redact

// A picture's samples as the covers and the frame stages see them: up to three planes, each of
// interleaved channels of 1- or 2-byte samples; planes after the first may be subsampled. Packed
// 24-bit BGR is one plane of three channels, planar YUV three planes of one. A view: it owns
// nothing, and whoever made it keeps the samples alive.
#pragma once

#include <cstddef>
#include <cstdint>

#include <qx/image/bitmap.h>

struct AVFrame;

namespace qx_redact {

struct Plane {
    uint8_t* data = nullptr;
    ptrdiff_t stride = 0;  // bytes from one row to the next
    int shift_x = 0;       // log2 of the picture's columns per column of this plane
    int shift_y = 0;
    int channels = 1;
    int sample_bytes = 1;  // 2 for samples of 9 to 16 bits, in the machine's order
};

struct PlanePicture {
    int width = 0;  // in pixels of the first plane
    int height = 0;
    int count = 0;  // planes used
    Plane planes[3];

    // The plane's columns or rows that a picture's span from..to (exclusive) touches.
    static int first(int from, int shift) { return from >> shift; }
    static int end(int to, int shift) { return -((-to) >> shift); }
};

// The 24-bit BGR bitmap `bmp` as one plane of three channels.
PlanePicture bgr_planes(qx_bitmap_st* bmp);
// The planes of `frame` (planar YUV or grey, 8 to 16 bits), `width` x `height` of it visible.
// count 0 for any other layout.
PlanePicture frame_planes(AVFrame* frame, int width, int height);

}  // namespace qx_redact

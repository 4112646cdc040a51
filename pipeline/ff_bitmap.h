// The pipeline's 24-bit BGR pictures: bitmap objects whose pixels live in anonymous mappings
// outside the C heap, so that many large pictures held for roll back do not fragment it.
#pragma once

#include "ffmpeg.h"

#include <qx/image/bitmap_object.h>

struct SwsContext;

// One thread at a time: the video thread creates and fills slot pictures, deliveries (under the
// player's delivery lock) fill the output picture.
class ff_bitmap_ct : public qx_bitmap_ct {
public:
    ff_bitmap_ct() = default;
    ~ff_bitmap_ct() override;

    // A picture of width x height with 24 bits per pixel and rows of 3 x width bytes rounded up
    // to an even count. Returns its size in bytes (0 when kept), or a negative image status.
    int Create(int width, int height);

protected:
    int AllocBitmap(int width, int height, int bitPerPixel, int align) override;
    void FreeBitmap() override;
};

// The row alignment of picture bitmaps: 1 when 3 x width is even, 2 when it is odd.
int ff_picture_alignment(int width, int height);

// Converts `frame` into `bmp` (24-bit BGR, scaled to the bitmap's size when they differ) with the
// cached scaler `*scaler`. 0; the status of QX_BMP_Verify; -3672 when no scaler can be made.
int ff_convert_frame(SwsContext** scaler, const AVFrame* frame, qx_bitmap_st* bmp);

// av_yuv422_ct: packed YUYV pictures, filled from B, G, R pictures row by row.
#include <qx/image/bitmap_object.h>

#include <utility>

#include "bitmap_internal.h"
#include "kernels/row_kernels.h"

using namespace qx::image;

av_yuv422_ct::av_yuv422_ct() = default;
av_yuv422_ct::av_yuv422_ct(const av_yuv422_ct& other) : qx_bitmap_ct(other) {}
av_yuv422_ct::av_yuv422_ct(av_yuv422_ct&& other) noexcept : qx_bitmap_ct(std::move(other)) {}
av_yuv422_ct::~av_yuv422_ct() = default;

av_yuv422_ct& av_yuv422_ct::operator=(av_yuv422_ct&& other) noexcept {
    qx_bitmap_ct::operator=(std::move(other));
    return *this;
}

av_yuv422_ct& av_yuv422_ct::operator=(const av_yuv422_ct& other) {
    qx_bitmap_ct::operator=(other);
    return *this;
}

int av_yuv422_ct::avSetInfo(int width, int height, int bytePerLine, unsigned char* data) {
    return SetInfo(width, height, 16, bytePerLine, data);
}

// Two bytes a pixel with lines rounded up to 4: exactly the general rule for 16 bits, align 4.
int av_yuv422_ct::avAllocate(int width, int height) { return Allocate(width, height, 16, 4, nullptr); }

int av_yuv422_ct::avConvertFrom(const qx_bitmap_st* src) {
    int status = verifyPixels(src);
    if (status < 0) return status;
    if (src->bitPerPixel != 24 && src->bitPerPixel != 32) return QX_IMG_ERR_FORMAT;
    if (width != src->width || height != src->height || bitPerPixel != 16) {
        status = avAllocate(src->width, src->height);
        if (status < 0) return status;
    }
    if ((status = verifyPixels(this)) < 0) return status;
    // An odd width still writes a whole Y0 U Y1 V group for its last pixel.
    if (bytePerLine < 4 * ((static_cast<int64_t>(width) + 1) / 2)) return QX_IMG_ERR_LINE;
    const int pixelBytes = bytesPerPixel(src->bitPerPixel);
    for (int y = 0; y < height; ++y) fast::bgrToYuyv(row(src, y), pixelBytes, row(this, y), width);
    return QX_IMG_OK;
}

/*
 * Keeps picture pixels in anonymous page mappings and fills them from decoded frames. Create picks
 * a row alignment and goes through the base class's Allocate, while AllocBitmap and FreeBitmap
 * supply the mapping and its release. ff_convert_frame then scales a frame into such a bitmap,
 * through a scaler that the caller keeps between calls and that is replaced when sizes or formats
 * change.
 */
#include "ff_bitmap.h"
#include "log_line.h"

#include "frame_slot.h"
#include "picture_colour.h"

#include <qx/support/trace.h>

#include <platform/anonymous_pages.h>

ff_bitmap_ct::~ff_bitmap_ct() {
    // The base destructor cannot reach FreeBitmap any more: release the mapping here.
    Free();
}

int ff_bitmap_ct::Create(int width, int height) {
    return Allocate(width, height, 24, ff_picture_alignment(width, height), nullptr);
}

int ff_bitmap_ct::AllocBitmap(int width, int height, int bitPerPixel, int align) {
    const int line = QX_IMG_GetBytePerLine(bitPerPixel, width, align);
    if (line < 0 || height < 0) return QX_IMG_ERR_SIZE;
    const size_t size = static_cast<size_t>(line) * static_cast<size_t>(height);
    // The size is returned as an int, so it must fit one; an empty picture is refused before
    // mapping.
    if (size == 0 || size > INT32_MAX) return QX_IMG_ERR_SIZE;
    void* p = qx::platform::map_anonymous_pages(size);
    if (!p) return QX_IMG_ERR_NOMEM;
    QX_BMP_SetInfo(this, width, height, bitPerPixel, line, static_cast<uint8_t*>(p));
    return static_cast<int>(size);
}

void ff_bitmap_ct::FreeBitmap() {
    if (allocated > 0) qx::platform::unmap_anonymous_pages(data, static_cast<size_t>(allocated));
    QX_BMP_SetInfo(this, 0, 0, 0, 0, nullptr);
}

void ff_bitmap_release::operator()(ff_bitmap_ct* picture) const noexcept { delete picture; }

int ff_picture_alignment(int width, int height) {
    // Rows as FFmpeg lays out a BGR24 picture aligned to 2 bytes: the remainder is the padding of
    // one row, 1 byte for an odd width (alignment 2) and none for an even one (alignment 1).
    if (width <= 0 || height <= 0) return 1;
    const int bytes = av_image_get_buffer_size(AV_PIX_FMT_BGR24, width, height, 2);
    // Width 5 has 15 bytes padded to 16, and 16 % 15 = 1 gives alignment 2; width 4 has 12 % 12 =
    // 0 and gives 1.
    return 1 << ((bytes / height) % (3 * width));
}

int ff_convert_frame(SwsContext** scaler, const AVFrame* frame, qx_bitmap_st* bmp) {
    const int verified = QX_BMP_Verify(bmp);
    if (verified != 0) return verified;
    *scaler = sws_getCachedContext(*scaler, frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
                                   bmp->width, bmp->height, AV_PIX_FMT_BGR24, SWS_BICUBIC, nullptr, nullptr, nullptr);
    // The old context may already be freed by now, which is why *scaler was overwritten even with
    // null.
    if (!*scaler) {
        log_line(AV_LOG_FATAL, "Cannot initialize the conversion context");
        return -3672;
    }
    // A failure here is only traced, and the frame is still converted.
    if (picture_colour_apply(*scaler, frame) < 0)
        QXL_TraceA(nullptr, 0, "ff_convert_frame(): the frame's colour matrix cannot be used\r\n");
    uint8_t* dst[4] = {bmp->data, nullptr, nullptr, nullptr};
    int dstStride[4] = {bmp->bytePerLine, 0, 0, 0};
    sws_scale(*scaler, frame->data, frame->linesize, 0, frame->height, dst, dstStride);
    return 0;
}

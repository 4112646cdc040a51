// Helpers shared by the image sources: 64-bit size arithmetic and row access of descriptors.
#pragma once

#include <qx/image/bitmap.h>

#include <cstddef>
#include <cstdint>

namespace qx::image {

// In 64 bits, so that a depth read from outside (up to INT_MAX) cannot overflow the rounding.
inline int bytesPerPixel(int bitPerPixel) { return static_cast<int>((static_cast<int64_t>(bitPerPixel) + 7) >> 3); }

// Line length by the alignment rule, in 64 bits; negative when width or align is unusable.
int64_t lineLength(int bitPerPixel, int64_t width, int align);

// QX_BMP_Verify, and -1 for a null data pointer (which verification lets through for size queries):
// every function that touches pixels checks its bitmaps with this.
inline int verifyPixels(const qx_bitmap_st* bmp) {
    const int status = QX_BMP_Verify(bmp);
    return status < 0 ? status : bmp->data ? QX_IMG_OK : QX_IMG_ERR_NULL;
}

inline uint8_t* row(const qx_bitmap_st* bmp, int y) {
    return bmp->data + static_cast<ptrdiff_t>(y) * bmp->bytePerLine;
}

// Pixel bytes of one row: width * bytes per pixel (fits, since a verified line holds them).
inline size_t rowBytes(const qx_bitmap_st* bmp) {
    return static_cast<size_t>(bmp->width) * static_cast<size_t>(bytesPerPixel(bmp->bitPerPixel));
}

// Sets dataEnd = data + bytePerLine * height, in 64-bit arithmetic (never undefined on a null data).
inline void updateEnd(qx_bitmap_st* bmp) {
    const int64_t size = static_cast<int64_t>(bmp->bytePerLine) * bmp->height;
    bmp->dataEnd = reinterpret_cast<uint8_t*>(reinterpret_cast<uintptr_t>(bmp->data) + static_cast<uintptr_t>(size));
}

}  // namespace qx::image

// The bitmap descriptor: bytes-per-line rule, allocation, verification, clear and plain row copy.
#include <qx/image/bitmap.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "bitmap_internal.h"

namespace qx::image {

// Bytes per pixel times width, rounded up to a multiple of align; an align of 0 or less counts as
// 4. Five pixels of 24 bits give raw = 15, and with align 4 the result is (15 + 3) / 4 * 4 = 16.
// The product of two int-sized factors fits in 64 bits, so a negative raw means a negative input.
int64_t lineLength(int bitPerPixel, int64_t width, int align) {
    const int64_t raw = static_cast<int64_t>(bytesPerPixel(bitPerPixel)) * width;
    if (raw < 0) return -1;
    const int64_t unit = align <= 0 ? 4 : align;
    // A true rounding up: the same as masking for powers of two, and sound for any other unit.
    return (raw + unit - 1) / unit * unit;
}

namespace {

// Folds every length an int cannot hold into QX_IMG_ERR_SIZE, so callers get either a usable
// length or that code.
int toInt(int64_t v) { return v < 0 || v > INT_MAX ? QX_IMG_ERR_SIZE : static_cast<int>(v); }

// The order of the checks matters: positive width and height are settled first, and the later
// arithmetic relies on them. A null data pointer is not refused here; verifyPixels adds that test.
int verify(const qx_bitmap_st* bmp) {
    if (!bmp) return QX_IMG_ERR_NULL;
    if (bmp->width < 1 || bmp->height < 1) return QX_IMG_ERR_SIZE;
    const int bpp = bmp->bitPerPixel;
    if (!((bpp >= 8 && bpp <= 16) || bpp == 24 || bpp == 32)) return QX_IMG_ERR_FORMAT;
    // Width and depth are positive by now, so passing this check also makes bytePerLine positive
    // and keeps the unsigned casts below from wrapping.
    if (bmp->bytePerLine < static_cast<int64_t>(bytesPerPixel(bpp)) * bmp->width) return QX_IMG_ERR_LINE;
    const uint64_t need = static_cast<uint64_t>(bmp->bytePerLine) * static_cast<uint64_t>(bmp->height);
    uintptr_t end = 0;
    // The block must hold bytePerLine * height bytes without wrapping past the top of the address
    // space. dataEnd may lie further out than needed. For null data, updateEnd stores the size
    // itself as the end address, so a descriptor set up for a size query passes.
    if (__builtin_add_overflow(reinterpret_cast<uintptr_t>(bmp->data), need, &end) ||
        reinterpret_cast<uintptr_t>(bmp->dataEnd) < end)
        return QX_IMG_ERR_BUFFER;
    return QX_IMG_OK;
}

// Fills row 0 with the pixel value, by doubling copies, then copies it to the other rows.
void clear(qx_bitmap_st* bmp, uint32_t value) {
    const size_t n = rowBytes(bmp);
    const int bpp = bytesPerPixel(bmp->bitPerPixel);
    if (bpp == 1) {
        // Only the n pixel bytes of each row are set, so fill bytes, or neighbouring pixels when
        // the descriptor is a view into a wider image, keep their values.
        for (int y = 0; y < bmp->height; ++y) std::memset(row(bmp, y), static_cast<int>(value & 0xFF), n);
        return;
    }
    uint8_t* first = bmp->data;
    // The lowest byte goes first: 0x112233 at 24 bits is stored as 33 22 11.
    for (int b = 0; b < bpp; ++b) first[b] = static_cast<uint8_t>(value >> (8 * b));
    for (size_t done = bpp; done < n;) {
        // The filled part doubles until less than that remains. With 3-byte pixels and n = 15,
        // done runs 3, 6, 12 and the last step is 3. A step never exceeds done, so source and
        // target do not overlap, as memcpy requires.
        const size_t step = std::min(done, n - done);
        std::memcpy(first + done, first, step);
        done += step;
    }
    for (int y = 1; y < bmp->height; ++y) std::memcpy(row(bmp, y), first, n);
}

}  // namespace
}  // namespace qx::image

using namespace qx::image;

extern "C" {

int QX_IMG_GetBytePerPixel(int bitPerPixel) { return bytesPerPixel(bitPerPixel); }

int QX_IMG_GetBytePerLine(int bitPerPixel, int width, int align) {
    return toInt(lineLength(bitPerPixel, width, align));
}

// The depth sits in bits 8 to 15, but counts only when the low four bits are not all zero: 0x1801
// gives 0x18 = 24, while 0x1800 gives 0.
int QX_PXF_GetBitPerPixel(int pixelFormat) {
    return (pixelFormat & 0xF) == 0 ? 0 : (pixelFormat >> 8) & 0xFF;
}

int QX_PXF_GetBytePerLine(int pixelFormat, int width, int align) {
    return QX_IMG_GetBytePerLine(QX_PXF_GetBitPerPixel(pixelFormat), width, align);
}

// Stores the values unchecked and derives dataEnd from them. The earlier data pointer is
// overwritten, not freed, so an owner must release its buffer first.
int QX_BMP_SetInfo(qx_bitmap_st* bmp, int width, int height, int bitPerPixel, int bytePerLine, uint8_t* data) {
    if (!bmp) return QX_IMG_ERR_NULL;
    *bmp = {width, height, bitPerPixel, bytePerLine, data, nullptr};
    updateEnd(bmp);
    return QX_IMG_OK;
}

int QX_BMP_SetInfo2(qx_bitmap_st* bmp, int width, int height, int pixelFormat, int align, uint8_t* data) {
    if (!bmp) return QX_IMG_ERR_NULL;
    const int bpp = QX_PXF_GetBitPerPixel(pixelFormat);
    // A line that cannot be expressed is stored as 0, which verification then refuses.
    const int line = std::max(0, QX_IMG_GetBytePerLine(bpp, width, align));
    return QX_BMP_SetInfo(bmp, width, height, bpp, line, data);
}

// With a null bmp this only answers the size in bytes. Otherwise it returns the size of a new
// buffer, 0 when the present one already has this width, height and depth, or a negative code. A
// buffer already in the descriptor must come from malloc, since it is freed here.
int QX_BMP_Alloc(qx_bitmap_st* bmp, int width, int height, int bitPerPixel, int align) {
    const int64_t line = lineLength(bitPerPixel, width, align);
    if (line < 0 || line > INT_MAX || height < 0) return QX_IMG_ERR_SIZE;
    // Both factors are at most INT_MAX here, so the product cannot overflow 64 bits.
    const int64_t size = line * height;
    if (size > INT_MAX) return QX_IMG_ERR_SIZE;
    if (!bmp) return static_cast<int>(size);
    if (bmp->data) {
        if (bmp->width == width && bmp->height == height && bmp->bitPerPixel == bitPerPixel) return 0;
        std::free(bmp->data);
        *bmp = {};
    }
    // At least one byte, so that an empty request still gives a buffer that QX_BMP_Free releases.
    auto* data = static_cast<uint8_t*>(std::malloc(std::max<int64_t>(size, 1)));
    if (!data) return QX_IMG_ERR_NOMEM;
    *bmp = {width, height, bitPerPixel, static_cast<int>(line), data, data + size};
    return static_cast<int>(size);
}

// Clearing the descriptor afterwards makes a second call harmless, because free accepts null.
void QX_BMP_Free(qx_bitmap_st* bmp) {
    if (!bmp) return;
    std::free(bmp->data);
    *bmp = {};
}

int QX_BMP_Verify(const qx_bitmap_st* bmp) { return verify(bmp); }

// The bounds test is on the byte offset between data and dataEnd, not on x and y separately. With
// 16-byte lines of 24-bit pixels, x = 2 and y = 1 give offset 16 + 6 = 22.
uint8_t* QX_BMP_GetData(const qx_bitmap_st* bmp, int x, int y) {
    if (!bmp || !bmp->data || bmp->dataEnd < bmp->data) return nullptr;
    const int64_t offset = static_cast<int64_t>(bmp->bytePerLine) * y +
                           static_cast<int64_t>(bytesPerPixel(bmp->bitPerPixel)) * x;
    if (offset < 0 || offset >= bmp->dataEnd - bmp->data) return nullptr;
    return bmp->data + offset;
}

// Width, height and line length stay, and dataEnd is worked out again for the new address. The old
// buffer is not freed.
int QX_BMP_SetData(qx_bitmap_st* bmp, uint8_t* data) {
    if (!bmp) return QX_IMG_ERR_NULL;
    bmp->data = data;
    updateEnd(bmp);
    return QX_IMG_OK;
}

int QX_BMP_Clear(qx_bitmap_st* bmp, uint32_t value) {
    const int status = verifyPixels(bmp);
    if (status < 0) return status;
    clear(bmp, value);
    return QX_IMG_OK;
}

int QX_BMP_Copy0(const qx_bitmap_st* src, qx_bitmap_st* dst) {
    int status = verifyPixels(src);
    if (status < 0) return status;
    if ((status = verifyPixels(dst)) < 0) return status;
    if (src->bitPerPixel != dst->bitPerPixel) return QX_IMG_ERR_FORMAT;
    // Copying every source row needs as many rows in the destination; refuse rather than overrun.
    if (dst->height < src->height) return QX_IMG_ERR_SIZE_MISMATCH;
    // The narrower row decides: 5 source pixels into 4 destination pixels at 24 bits copy 12 bytes
    // per row. Destination pixels to the right and rows below the source height stay as they were.
    // The two images must not overlap, since memcpy is used.
    const size_t n = std::min(rowBytes(src), rowBytes(dst));
    for (int y = 0; y < src->height; ++y) std::memcpy(row(dst, y), row(src, y), n);
    return QX_IMG_OK;
}

}  // extern "C"

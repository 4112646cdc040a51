/* The bitmap descriptor shared by every image operation, the pixel-format codes, the image status
 * codes and the functions that fill, allocate, free, verify, clear and copy a descriptor.
 * All functions keep no state and take no locks: any thread may call them, but one descriptor and
 * its pixels must not be changed by two threads at once. */
#ifndef QX_IMAGE_BITMAP_H
#define QX_IMAGE_BITMAP_H

#include <stdint.h>

#include <qx/export.h>

/* A rectangular block of pixels, rows top-down from `data`. Never owns its memory.
 * 24-bit pixels are B, G, R; 32-bit pixels B, G, R, A; 9 to 16 bits are little-endian words with
 * the sample in the low bits. `dataEnd` = `data` + `bytePerLine` * `height`. */
typedef struct qx_bitmap_st {
    int32_t width;
    int32_t height;
    int32_t bitPerPixel;
    int32_t bytePerLine;
    uint8_t* data;
    uint8_t* dataEnd;
} qx_bitmap_st;

/* Pixel-format codes: bits 0-7 format index, bits 8-15 bits per pixel, bits 16-23 flags. */
typedef enum qx_pixelFormat_et {
    QX_PXF_Undefined = 0,
    QX_PXF_8bppGray = 0x00030803,
    QX_PXF_16bppGray = 0x00101004, /* every depth from 9 to 16 bits */
    QX_PXF_24bppRGB = 0x00021808,
    QX_PXF_32bppARGB = 0x0006200A
} qx_pixelFormat_et;

/* Status codes of all image functions: 0 or positive is success. */
enum {
    QX_IMG_OK = 0,
    QX_IMG_ERR_NULL = -1,           /* a required pointer is null */
    QX_IMG_ERR_SIZE = -2,           /* width or height below 1, or a size that does not fit */
    QX_IMG_ERR_FORMAT = -3,         /* depth or format not supported, or two formats that do not fit */
    QX_IMG_ERR_LINE = -4,           /* bytePerLine shorter than the pixels of a row */
    QX_IMG_ERR_BUFFER = -5,         /* dataEnd before data + bytePerLine * height */
    QX_IMG_ERR_NOMEM = -6,          /* no memory for a pixel buffer */
    QX_IMG_ERR_SIZE_MISMATCH = -8,  /* source and destination sizes do not match */
    QX_IMG_ERR_DEPTH_MISMATCH = -9  /* source and destination bits per pixel differ */
};

QX_EXTERN_C_BEGIN

/* (bitPerPixel + 7) >> 3: 1 for 8 bits, 2 for 9 to 16, 3 for 24, 4 for 32. */
QX_TESSALY_API int QX_IMG_GetBytePerPixel(int bitPerPixel);

/* Bytes per line of `width` pixels: align <= 0 rounds up to 4, align 1 does not round, align >= 2
 * rounds up to a multiple of align. QX_IMG_ERR_SIZE for a negative width or a line that does not
 * fit in 32 bits. */
QX_TESSALY_API int QX_IMG_GetBytePerLine(int bitPerPixel, int width, int align);

/* Bits per pixel of a pixel-format code; 0 when the code has no format index (low 4 bits zero). */
QX_TESSALY_API int QX_PXF_GetBitPerPixel(int pixelFormat);

/* QX_IMG_GetBytePerLine with the bits per pixel of the code. */
QX_TESSALY_API int QX_PXF_GetBytePerLine(int pixelFormat, int width, int align);

/* Stores the fields unchecked and sets dataEnd. 0, or -1 for a null bmp. */
QX_TESSALY_API int QX_BMP_SetInfo(qx_bitmap_st* bmp, int width, int height, int bitPerPixel,
                                  int bytePerLine, uint8_t* data);

/* Depth from the pixel-format code, bytePerLine by the alignment rule. 0, or -1 for a null bmp. */
QX_TESSALY_API int QX_BMP_SetInfo2(qx_bitmap_st* bmp, int width, int height, int pixelFormat,
                                   int align, uint8_t* data);

/* Gives bmp a new uninitialised buffer and returns its size in bytes. With bmp null only returns the
 * size. When bmp already holds a buffer of the same width, height and depth, returns 0 and keeps it;
 * a buffer of other dimensions is released first. -2 for negative sizes or a buffer that does not
 * fit in 32 bits, -6 when memory runs out (bmp is then empty). Free the buffer with QX_BMP_Free. */
QX_TESSALY_API int QX_BMP_Alloc(qx_bitmap_st* bmp, int width, int height, int bitPerPixel, int align);

/* Releases a buffer of QX_BMP_Alloc and zeroes the descriptor; a null bmp is ignored. Never use it
 * on a descriptor of foreign memory. */
QX_TESSALY_API void QX_BMP_Free(qx_bitmap_st* bmp);

/* 0 for a usable descriptor, else -1 null, -2 size, -3 depth, -4 line too short, -5 buffer too short. */
QX_TESSALY_API int QX_BMP_Verify(const qx_bitmap_st* bmp);

/* Address of pixel (x, y), or null when it falls outside [data, dataEnd) or bmp is null. */
QX_TESSALY_API uint8_t* QX_BMP_GetData(const qx_bitmap_st* bmp, int x, int y);

/* Points bmp at new pixels with the same geometry. 0, or -1 for a null bmp. */
QX_TESSALY_API int QX_BMP_SetData(qx_bitmap_st* bmp, uint8_t* data);

/* Fills every pixel with the low bytes of value (little-endian: 0xAARRGGBB for 32 bits).
 * 0 or the code of QX_BMP_Verify. Bytes past the pixels of a row stay. */
QX_TESSALY_API int QX_BMP_Clear(qx_bitmap_st* bmp, uint32_t value);

/* Copies rows between bitmaps of one depth, min(src.width, dst.width) pixels of each row.
 * 0, the code of QX_BMP_Verify, -3 when the depths differ, -8 when dst has fewer rows than src. */
QX_TESSALY_API int QX_BMP_Copy0(const qx_bitmap_st* src, qx_bitmap_st* dst);

QX_EXTERN_C_END

#endif

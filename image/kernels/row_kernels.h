// Pixel kernels that work on one row. Each exists twice from one source (row_kernels.inc):
// `fast` is built for speed (vectorised, with an AVX2 clone where the build allows), `scalar` is
// the same loops built without vectorisation, kept as the reference the tests check `fast` with.
// Rows are byte pointers with no alignment promise; multi-byte pixels are little-endian.
#pragma once

#include <cstdint>

#define QX_ROW_KERNELS                                                                          \
    /* B, G, R (3 or 4 bytes a pixel) to Y0 U Y1 V; an odd last pixel stands for its pair. */  \
    void bgrToYuyv(const uint8_t* src, int pixelBytes, uint8_t* dst, int width);               \
    void grayToBgr(const uint8_t* src, uint8_t* dst, int width);                               \
    void grayToBgra(const uint8_t* src, uint8_t* dst, int width);                              \
    void grayToWord(const uint8_t* src, uint8_t* dst, int width);                              \
    void bgrToBgra(const uint8_t* src, uint8_t* dst, int width);                               \
    void bgraToBgr(const uint8_t* src, uint8_t* dst, int width);                               \
    /* BT.709 luma in single precision, truncated; the word form scales by 255 first. */       \
    void bgrToLuma(const uint8_t* src, int pixelBytes, uint8_t* dst, int width);               \
    void bgrToLumaWord(const uint8_t* src, int pixelBytes, uint8_t* dst, int width);           \
    /* dst pixel i = table[word i & mask], stored in dstBytes (1 to 4) bytes. */               \
    void lookupWords(const uint8_t* src, uint32_t mask, const uint32_t* table, uint8_t* dst,   \
                     int dstBytes, int width);                                                 \
    /* dst byte i = table[word i & mask]. */                                                 \
    void lookupBytes(const uint8_t* src, uint32_t mask, const uint8_t* table, uint8_t* dst, int width); \
    /* Nearest-neighbour gather: dst pixel i = src pixel columns[i]. */                        \
    void gatherPixels(const uint8_t* src, const int32_t* columns, uint8_t* dst, int pixelBytes, \
                      int width);                                                              \
    /* dst pixel i = src pixel width - 1 - i. */                                               \
    void reversePixels(const uint8_t* src, uint8_t* dst, int pixelBytes, int width);

namespace qx::image::fast {
QX_ROW_KERNELS
}
namespace qx::image::scalar {
QX_ROW_KERNELS
}

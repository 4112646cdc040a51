// Argument checks and row access shared by the gray-level filters.
#pragma once

#include <qx/image/bitmap.h>

#include "image/bitmap_internal.h"

namespace qx::analysis {

using image::row;
using image::rowBytes;

// Verifies src, then dst (passing their codes on), then: src must have samples of 1 or 2 bytes
// (else depthError), dst the same bits per pixel (-9) and, with sameSize, at least src's width
// and height (-8).
int checkGrayPair(const qx_bitmap_st* src, const qx_bitmap_st* dst, int depthError, bool sameSize);

inline int sampleBytes(const qx_bitmap_st* bmp) { return image::bytesPerPixel(bmp->bitPerPixel); }

// The largest sample of the bitmap's depth (8 to 16 bits).
inline int maxSample(const qx_bitmap_st* bmp) { return (1 << bmp->bitPerPixel) - 1; }

}  // namespace qx::analysis

// The pixel walk behind rotation and mirroring: dst(i, j) = the pixel at origin + i*stepI + j*stepJ
// (byte steps into the source); sourceEnd bounds the source block, so that a kernel may read a
// little past a pixel while it stays inside. `fast` copies or reverses whole rows where a
// destination row is a source row, transposes 8x8 (one-byte) and 4x4 (three-byte, AVX2) blocks in
// registers, and walks the rest in cache-sized tiles; `scalar` visits the pixels in destination
// order, the reference for the tests.
#pragma once

#include <cstddef>
#include <cstdint>

#define QX_WALK_KERNELS                                                                          \
    void walkCopy(const uint8_t* origin, ptrdiff_t stepI, ptrdiff_t stepJ, const uint8_t* sourceEnd, \
                  uint8_t* dst, ptrdiff_t dstLine, int width, int height, int pixelBytes);

namespace qx::image::fast {
QX_WALK_KERNELS
}
namespace qx::image::scalar {
QX_WALK_KERNELS
}

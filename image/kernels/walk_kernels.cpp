// Pixel walks for rotation and mirroring (see walk_kernels.h).
#include "walk_kernels.h"

#include <algorithm>
#include <cstring>

#include "row_kernels.h"

namespace qx::image {
namespace {

template <int B> inline void copyPixel(uint8_t* d, const uint8_t* s) { std::memcpy(d, s, B); }

// A walk down source columns: tiles keep the rows they read in the cache for the whole tile.
template <int B> void tiledWalk(const uint8_t* origin, ptrdiff_t stepI, ptrdiff_t stepJ, uint8_t* dst,
                                ptrdiff_t dstLine, int width, int height) {
    constexpr int kTile = 64;  // 64 source rows of 64 pixels (at most 16 KiB) stay within the L1 cache
    for (int j0 = 0; j0 < height; j0 += kTile) {
        const int j1 = std::min(height, j0 + kTile);
        for (int i0 = 0; i0 < width; i0 += kTile) {
            const int i1 = std::min(width, i0 + kTile);
            for (int j = j0; j < j1; ++j) {
                const uint8_t* s = origin + j * stepJ + i0 * stepI;
                uint8_t* d = dst + j * dstLine + i0 * B;
                for (int i = i0; i < i1; ++i, s += stepI, d += B) copyPixel<B>(d, s);
            }
        }
    }
}

template <int B> void pixelWalk(const uint8_t* origin, ptrdiff_t stepI, ptrdiff_t stepJ, uint8_t* dst,
                                ptrdiff_t dstLine, int width, int height) {
    for (int j = 0; j < height; ++j)
        for (int i = 0; i < width; ++i) copyPixel<B>(dst + j * dstLine + i * B, origin + i * stepI + j * stepJ);
}

template <void (*F1)(const uint8_t*, ptrdiff_t, ptrdiff_t, uint8_t*, ptrdiff_t, int, int),
          void (*F2)(const uint8_t*, ptrdiff_t, ptrdiff_t, uint8_t*, ptrdiff_t, int, int),
          void (*F3)(const uint8_t*, ptrdiff_t, ptrdiff_t, uint8_t*, ptrdiff_t, int, int),
          void (*F4)(const uint8_t*, ptrdiff_t, ptrdiff_t, uint8_t*, ptrdiff_t, int, int)>
void bySize(int pixelBytes, const uint8_t* o, ptrdiff_t si, ptrdiff_t sj, uint8_t* d, ptrdiff_t dl, int w, int h) {
    switch (pixelBytes) {
    case 1: F1(o, si, sj, d, dl, w, h); break;
    case 2: F2(o, si, sj, d, dl, w, h); break;
    case 3: F3(o, si, sj, d, dl, w, h); break;
    default: F4(o, si, sj, d, dl, w, h); break;
    }
}

}  // namespace

void fast::walkCopy(const uint8_t* origin, ptrdiff_t stepI, ptrdiff_t stepJ, uint8_t* dst, ptrdiff_t dstLine,
                    int width, int height, int pixelBytes) {
    if (stepI == pixelBytes || stepI == -pixelBytes) {
        // Each destination row is one source row, forward or mirrored.
        for (int j = 0; j < height; ++j) {
            const uint8_t* s = origin + j * stepJ;
            uint8_t* d = dst + j * dstLine;
            if (stepI > 0) std::memcpy(d, s, static_cast<size_t>(width) * pixelBytes);
            else fast::reversePixels(s - static_cast<ptrdiff_t>(width - 1) * pixelBytes, d, pixelBytes, width);
        }
        return;
    }
    bySize<tiledWalk<1>, tiledWalk<2>, tiledWalk<3>, tiledWalk<4>>(pixelBytes, origin, stepI, stepJ, dst, dstLine,
                                                                   width, height);
}

void scalar::walkCopy(const uint8_t* origin, ptrdiff_t stepI, ptrdiff_t stepJ, uint8_t* dst, ptrdiff_t dstLine,
                      int width, int height, int pixelBytes) {
    bySize<pixelWalk<1>, pixelWalk<2>, pixelWalk<3>, pixelWalk<4>>(pixelBytes, origin, stepI, stepJ, dst, dstLine,
                                                                   width, height);
}

}  // namespace qx::image

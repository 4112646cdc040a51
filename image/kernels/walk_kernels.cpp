// Pixel walks for rotation and mirroring (see walk_kernels.h).
#include "walk_kernels.h"

#include <algorithm>
#include <cstring>

#include "row_kernels.h"

namespace qx::image {
namespace {

template <int B> inline void copyPixel(uint8_t* d, const uint8_t* s) { std::memcpy(d, s, B); }

// Three-byte pixels moved as one 4-byte load and store: the extra byte stored is overwritten by the
// next pixel of the row, so the last pixel of a row, and a read at the end of the source, take the
// exact path.
inline void copyPixelWide(uint8_t* d, const uint8_t* s) { std::memcpy(d, s, 4); }

template <int B> void tiledRow(const uint8_t* s, ptrdiff_t stepI, uint8_t* d, int count, bool wide) {
    if constexpr (B == 3) {
        if (wide) {
            for (int i = 0; i < count; ++i, s += stepI, d += B) copyPixelWide(d, s);
            return;
        }
    }
    for (int i = 0; i < count; ++i, s += stepI, d += B) copyPixel<B>(d, s);
}

// A walk down source columns: tiles keep the rows they read in the cache for the whole tile.
template <int B> void tiledWalk(const uint8_t* origin, ptrdiff_t stepI, ptrdiff_t stepJ, const uint8_t* sourceEnd,
                                uint8_t* dst, ptrdiff_t dstLine, int width, int height) {
    // 64 source rows of 64 pixels, and the 64 destination rows they fill, stay within the L1 cache.
    constexpr int kTileRows = 64, kTileColumns = 64;
    for (int j0 = 0; j0 < height; j0 += kTileRows) {
        const int j1 = std::min(height, j0 + kTileRows);
        for (int i0 = 0; i0 < width; i0 += kTileColumns) {
            const int i1 = std::min(width, i0 + kTileColumns);
            const int last = i1 == width ? i1 - 1 : i1;  // the row's last pixel is stored exactly
            for (int j = j0; j < j1; ++j) {
                const uint8_t* s = origin + j * stepJ + i0 * stepI;
                uint8_t* d = dst + j * dstLine + i0 * B;
                const uint8_t* far = std::max(s, s + (last - i0) * stepI);
                tiledRow<B>(s, stepI, d, last - i0, sourceEnd - far >= 4);
                if (last < i1) copyPixel<B>(d + (last - i0) * B, s + (last - i0) * stepI);
            }
        }
    }
}

template <int B> void pixelWalk(const uint8_t* origin, ptrdiff_t stepI, ptrdiff_t stepJ, const uint8_t*,
                                uint8_t* dst, ptrdiff_t dstLine, int width, int height) {
    for (int j = 0; j < height; ++j)
        for (int i = 0; i < width; ++i) copyPixel<B>(dst + j * dstLine + i * B, origin + i * stepI + j * stepJ);
}

using Walk = void (*)(const uint8_t*, ptrdiff_t, ptrdiff_t, const uint8_t*, uint8_t*, ptrdiff_t, int, int);

template <Walk F1, Walk F2, Walk F3, Walk F4>
void bySize(int pixelBytes, const uint8_t* o, ptrdiff_t si, ptrdiff_t sj, const uint8_t* end, uint8_t* d, ptrdiff_t dl,
            int w, int h) {
    switch (pixelBytes) {
    case 1: F1(o, si, sj, end, d, dl, w, h); break;
    case 2: F2(o, si, sj, end, d, dl, w, h); break;
    case 3: F3(o, si, sj, end, d, dl, w, h); break;
    default: F4(o, si, sj, end, d, dl, w, h); break;
    }
}

}  // namespace

void fast::walkCopy(const uint8_t* origin, ptrdiff_t stepI, ptrdiff_t stepJ, const uint8_t* sourceEnd, uint8_t* dst,
                    ptrdiff_t dstLine, int width, int height, int pixelBytes) {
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
    bySize<tiledWalk<1>, tiledWalk<2>, tiledWalk<3>, tiledWalk<4>>(pixelBytes, origin, stepI, stepJ, sourceEnd, dst,
                                                                   dstLine, width, height);
}

void scalar::walkCopy(const uint8_t* origin, ptrdiff_t stepI, ptrdiff_t stepJ, const uint8_t* sourceEnd, uint8_t* dst,
                      ptrdiff_t dstLine, int width, int height, int pixelBytes) {
    bySize<pixelWalk<1>, pixelWalk<2>, pixelWalk<3>, pixelWalk<4>>(pixelBytes, origin, stepI, stepJ, sourceEnd, dst,
                                                                   dstLine, width, height);
}

}  // namespace qx::image

// Pixel walks for rotation and mirroring (see walk_kernels.h).
#include "walk_kernels.h"

#include <algorithm>
#include <cstring>
#include <immintrin.h>
#include <type_traits>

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

// Interleavings of two vectors: the unpack instructions of every x86 vector unit.
inline __m128i load8(const uint8_t* p) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)); }
inline __m128i load16(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void store8(uint8_t* p, __m128i v) { _mm_storel_epi64(reinterpret_cast<__m128i*>(p), v); }
inline void store8High(uint8_t* p, __m128i v) { store8(p, _mm_unpackhi_epi64(v, v)); }

// One 8x8 block of one-byte pixels: eight 8-byte source loads, a transpose in registers (three
// rounds of interleaving) and eight 8-byte stores, instead of 64 single-byte moves. With a backward
// column step the loaded bytes run backwards, so the transposed rows are stored in reverse order.
inline void transposeBlock(const uint8_t* first, ptrdiff_t stepI, bool backward, uint8_t* dst, ptrdiff_t dstLine) {
    const uint8_t* s = first - (backward ? 7 : 0);
    const __m128i t0 = _mm_unpacklo_epi8(load8(s), load8(s + stepI));
    const __m128i t1 = _mm_unpacklo_epi8(load8(s + 2 * stepI), load8(s + 3 * stepI));
    const __m128i t2 = _mm_unpacklo_epi8(load8(s + 4 * stepI), load8(s + 5 * stepI));
    const __m128i t3 = _mm_unpacklo_epi8(load8(s + 6 * stepI), load8(s + 7 * stepI));
    const __m128i u0 = _mm_unpacklo_epi16(t0, t1), u1 = _mm_unpackhi_epi16(t0, t1);
    const __m128i u2 = _mm_unpacklo_epi16(t2, t3), u3 = _mm_unpackhi_epi16(t2, t3);
    const __m128i rows01 = _mm_unpacklo_epi32(u0, u2), rows23 = _mm_unpackhi_epi32(u0, u2);
    const __m128i rows45 = _mm_unpacklo_epi32(u1, u3), rows67 = _mm_unpackhi_epi32(u1, u3);
    const auto at = [&](int k) { return dst + (backward ? 7 - k : k) * dstLine; };
    store8(at(0), rows01);
    store8High(at(1), rows01);
    store8(at(2), rows23);
    store8High(at(3), rows23);
    store8(at(4), rows45);
    store8High(at(5), rows45);
    store8(at(6), rows67);
    store8High(at(7), rows67);
}

// Byte i of the result: byte pick[i] of a (0..15) or byte pick[i] - 16 of b (16..31), as two byte
// shuffles whose out-of-range lanes (bit 7 set) come out zero.
struct byte_pick_st {
    uint8_t fromA[16];
    uint8_t fromB[16];
};
constexpr byte_pick_st byte_pick(const uint8_t (&pick)[16]) {
    byte_pick_st p{};
    for (int i = 0; i < 16; ++i) {
        p.fromA[i] = pick[i] < 16 ? pick[i] : 0x80;
        p.fromB[i] = pick[i] < 16 ? 0x80 : pick[i] - 16;
    }
    return p;
}
__attribute__((target("avx2"))) inline __m128i pick2(__m128i a, __m128i b, const byte_pick_st& p) {
    return _mm_or_si128(_mm_shuffle_epi8(a, load16(p.fromA)), _mm_shuffle_epi8(b, load16(p.fromB)));
}

// One 4x4 block of three-byte pixels: four 16-byte source loads (12 bytes of pixels each), six
// two-way byte shuffles, four stores. Byte shuffles need SSSE3, so the block path is built for AVX2
// and taken only where the processor has it. `wideStore` allows 16-byte stores (needs 6 pixels
// in the row from the block on), whose last 4 bytes are written again later by the pixels to the
// right.
__attribute__((target("avx2"))) inline void transposeBlock3(const uint8_t* first, ptrdiff_t stepI, bool backward,
                                                            uint8_t* dst, ptrdiff_t dstLine, bool wideStore) {
    const uint8_t* s = first - (backward ? 9 : 0);
    const __m128i r0 = load16(s), r1 = load16(s + stepI), r2 = load16(s + 2 * stepI), r3 = load16(s + 3 * stepI);
    // Pixels 0, 1 (a) and 2, 3 (b) of two rows side by side, then four rows per output line.
    static constexpr byte_pick_st kFirst = byte_pick({0, 1, 2, 16, 17, 18, 3, 4, 5, 19, 20, 21, 0, 0, 0, 0});
    static constexpr byte_pick_st kSecond = byte_pick({6, 7, 8, 22, 23, 24, 9, 10, 11, 25, 26, 27, 0, 0, 0, 0});
    static constexpr byte_pick_st kLowPair = byte_pick({0, 1, 2, 3, 4, 5, 16, 17, 18, 19, 20, 21, 0, 0, 0, 0});
    static constexpr byte_pick_st kHighPair = byte_pick({6, 7, 8, 9, 10, 11, 22, 23, 24, 25, 26, 27, 0, 0, 0, 0});
    const __m128i a01 = pick2(r0, r1, kFirst), b01 = pick2(r0, r1, kSecond);
    const __m128i a23 = pick2(r2, r3, kFirst), b23 = pick2(r2, r3, kSecond);
    const __m128i lines[4] = {pick2(a01, a23, kLowPair), pick2(a01, a23, kHighPair), pick2(b01, b23, kLowPair),
                              pick2(b01, b23, kHighPair)};
    for (int p = 0; p < 4; ++p) {
        uint8_t* d = dst + (backward ? 3 - p : p) * dstLine;
        if (wideStore) std::memcpy(d, &lines[p], 16);
        else std::memcpy(d, &lines[p], 12);
    }
}

// Whole 4x4 blocks of three-byte pixels, tile by tile; blocks whose 16-byte loads would pass the
// end of the source take the pixel walk.
__attribute__((target("avx2"))) void transposeBlocks3(const uint8_t* origin, ptrdiff_t stepI, ptrdiff_t stepJ,
                                                      const uint8_t* sourceEnd, uint8_t* dst, ptrdiff_t dstLine,
                                                      int width, int height, int rowWidth) {
    constexpr int kTile = 64;
    const bool backward = stepJ < 0;
    for (int tj = 0; tj < height; tj += kTile)
        for (int ti = 0; ti < width; ti += kTile)
            for (int j0 = tj; j0 < std::min(height, tj + kTile); j0 += 4)
                for (int i0 = ti; i0 < std::min(width, ti + kTile); i0 += 4) {
                    const uint8_t* first = origin + i0 * stepI + j0 * stepJ;
                    uint8_t* d = dst + j0 * dstLine + i0 * 3;
                    const uint8_t* low = first - (backward ? 9 : 0);
                    const uint8_t* far = std::max(low, low + 3 * stepI);
                    if (sourceEnd - far >= 16)
                        transposeBlock3(first, stepI, backward, d, dstLine, i0 + 6 <= rowWidth);
                    else
                        for (int j = 0; j < 4; ++j)
                            for (int i = 0; i < 4; ++i)
                                copyPixel<3>(d + j * dstLine + 3 * i, first + i * stepI + j * stepJ);
                }
}

// Whole 8x8 blocks (width and height multiples of 8), tile by tile: the 64 source rows of 64 bytes
// that a tile reads share their cache lines between its blocks.
void transposeBlocks(const uint8_t* origin, ptrdiff_t stepI, ptrdiff_t stepJ, uint8_t* dst, ptrdiff_t dstLine,
                     int width, int height) {
    constexpr int kTile = 64;
    for (int tj = 0; tj < height; tj += kTile)
        for (int ti = 0; ti < width; ti += kTile)
            for (int j0 = tj; j0 < std::min(height, tj + kTile); j0 += 8)
                for (int i0 = ti; i0 < std::min(width, ti + kTile); i0 += 8)
                    transposeBlock(origin + i0 * stepI + j0 * stepJ, stepI, stepJ < 0, dst + j0 * dstLine + i0, dstLine);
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

const bool kHaveAvx2 = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}();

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
    // Whole N x N blocks by register transposes; the strips to the right and below by the tiled walk.
    const auto blocksThenStrips = [&](auto pixelSize, int n, auto blocks) {
        constexpr int B = decltype(pixelSize)::value;
        const int wn = width / n * n, hn = height / n * n;
        blocks(wn, hn);
        tiledWalk<B>(origin + wn * stepI, stepI, stepJ, sourceEnd, dst + wn * B, dstLine, width - wn, height);
        tiledWalk<B>(origin + hn * stepJ, stepI, stepJ, sourceEnd, dst + hn * dstLine, dstLine, wn, height - hn);
    };
    if (pixelBytes == 3 && kHaveAvx2) {
        blocksThenStrips(std::integral_constant<int, 3>{}, 4, [&](int w, int h) {
            transposeBlocks3(origin, stepI, stepJ, sourceEnd, dst, dstLine, w, h, width);
        });
        return;
    }
    if (pixelBytes == 1) {
        blocksThenStrips(std::integral_constant<int, 1>{}, 8,
                         [&](int w, int h) { transposeBlocks(origin, stepI, stepJ, dst, dstLine, w, h); });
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

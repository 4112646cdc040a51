// Both passes of the 8-bit blur over float vectors. The sums pair the symmetric taps; a pixel whose
// float sum lies within the slack of an integer is summed again in doubles (the defined
// precision), so every result is the exact one; the check costs a few operations per vector and a
// branch per block of 32 pixels. The vertical pass makes up to four rows at once, so that each
// source vector is loaded and converted once for all of them.
#include "gauss7_avx2.h"

#include <immintrin.h>

#include <algorithm>

#define QX_AVX2 __attribute__((target("avx2,fma")))

namespace qx::analysis::avx2 {
namespace {

constexpr int kVector = 8, kBlock = 4 * kVector;

struct Lanes {
    __m256 outer, far, near, centre, minusSlack, limit, top;
};

// u = (float sum) - slack, the slack folded into the first multiply-add, and f = trunc(u), exact
// with u - f the fraction of u. With exact pair sums, weights rounded once and four rounded
// multiply-adds, u is within 6 * 2^-24 of the largest sum of (double sum) - slack, well inside the
// slack (16 * 2^-24 of it). So where u - f < 1 - 2 * slack (the limit), f is the truncated double
// sum; elsewhere the pixel is in doubt. A zero sum may come out as -0.
struct Truncated {
    __m256 value;     // f
    __m256 fraction;  // u - f
};

QX_AVX2 inline Truncated weigh(const Lanes& l, __m256 outer, __m256 far, __m256 near, __m256 centre) {
    const __m256 u = _mm256_fmadd_ps(
        l.outer, outer, _mm256_fmadd_ps(l.far, far, _mm256_fmadd_ps(l.near, near, _mm256_fmadd_ps(l.centre, centre, l.minusSlack))));
    const __m256 f = _mm256_round_ps(u, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
    return {f, _mm256_sub_ps(u, f)};
}

QX_AVX2 inline bool inDoubt(const Lanes& l, __m256 largestFraction) {
    return _mm256_movemask_ps(_mm256_cmp_ps(largestFraction, l.limit, _CMP_GE_OQ)) != 0;
}

template <class Sample> uint8_t exact(const Sample* const taps[7], int i, const Gauss7Kernel& g) {
    double s = g.weight[0] * static_cast<double>(taps[0][i]);
    for (int k = 1; k < 7; ++k) s += g.weight[k] * static_cast<double>(taps[k][i]);
    return static_cast<uint8_t>(static_cast<int>(std::min(s, static_cast<double>(g.maxValue))));
}

// Sums the pixels of one vector in doubt again.
template <class Sample, class Store>
QX_AVX2 void settle(const Lanes& l, __m256 fraction, const Sample* const taps[7], int base, const Gauss7Kernel& g,
                    Store store) {
    const int mask = _mm256_movemask_ps(_mm256_cmp_ps(fraction, l.limit, _CMP_GE_OQ));
    for (int j = 0; j < kVector; ++j)
        if (mask >> j & 1) store(base + j, exact(taps, base + j, g));
}

QX_AVX2 inline __m256 floatsAt(const uint8_t* row, int i) {
    return _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + i))));
}

// Exact pair sums of the taps t[0 .. 6]: integers below 2^24.
QX_AVX2 inline Truncated verticalSum(const Lanes& l, const __m256* t) {
    return weigh(l, _mm256_add_ps(t[0], t[6]), _mm256_add_ps(t[1], t[5]), _mm256_add_ps(t[2], t[4]), t[3]);
}

// blurred[r][i .. i + 31] for R rows r from the R + 6 source rows, clamped to the top where the
// kernel can exceed it. Returns a bit per row whose block has a pixel in doubt (usually none).
template <int R, bool Clamp>
QX_AVX2 int verticalBlock(const uint8_t* const* rows, float* const* blurred, int i, const Lanes& l) {
    __m256 largest[R];
    for (int r = 0; r < R; ++r) largest[r] = _mm256_setzero_ps();
    for (int v = 0; v < 4; ++v) {
        const int x = i + v * kVector;
        __m256 in[R + 6];
        for (int k = 0; k < R + 6; ++k) in[k] = floatsAt(rows[k], x);
        for (int r = 0; r < R; ++r) {
            const Truncated s = verticalSum(l, in + r);
            _mm256_storeu_ps(blurred[r] + x, Clamp ? _mm256_min_ps(s.value, l.top) : s.value);
            largest[r] = _mm256_max_ps(largest[r], s.fraction);
        }
    }
    __m256 any = largest[0];
    for (int r = 1; r < R; ++r) any = _mm256_max_ps(any, largest[r]);
    int doubt = 0;
    if (inDoubt(l, any))
        for (int r = 0; r < R; ++r) doubt |= inDoubt(l, largest[r]) << r;
    return doubt;
}

// Sums the pixels in doubt of one row's block again (the rare case).
QX_AVX2 void settleVertical(const uint8_t* const rows[7], float* blurred, int i, const Lanes& l, const Gauss7Kernel& g) {
    for (int v = 0; v < 4; ++v) {
        const int x = i + v * kVector;
        __m256 in[7];
        for (int k = 0; k < 7; ++k) in[k] = floatsAt(rows[k], x);
        settle(l, verticalSum(l, in).fraction, rows, x, g, [blurred](int p, uint8_t value) { blurred[p] = static_cast<float>(value); });
    }
}

QX_AVX2 inline Truncated horizontalSum(const Lanes& l, const float* b) {
    return weigh(l, _mm256_add_ps(_mm256_loadu_ps(b), _mm256_loadu_ps(b + 6)),
                 _mm256_add_ps(_mm256_loadu_ps(b + 1), _mm256_loadu_ps(b + 5)),
                 _mm256_add_ps(_mm256_loadu_ps(b + 2), _mm256_loadu_ps(b + 4)), _mm256_loadu_ps(b + 3));
}

// out[i + 3 .. i + 34] from blurred[i .. i + 37], for kernels whose top is 255 (the packing clamps).
// Returns whether a pixel is in doubt.
QX_AVX2 bool horizontalBlock(const float* blurred, uint8_t* out, int i, const Lanes& l) {
    __m256 largest = _mm256_setzero_ps();
    __m256i value[4];
    for (int v = 0; v < 4; ++v) {
        const Truncated s = horizontalSum(l, blurred + i + v * kVector);
        value[v] = _mm256_cvttps_epi32(s.value);
        largest = _mm256_max_ps(largest, s.fraction);
    }
    // Packing interleaves the 128-bit halves; the permutation puts the 32 bytes back in order.
    const __m256i words01 = _mm256_packs_epi32(value[0], value[1]), words23 = _mm256_packs_epi32(value[2], value[3]);
    const __m256i bytes = _mm256_permutevar8x32_epi32(_mm256_packus_epi16(words01, words23),
                                                      _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i + 3), bytes);
    return inDoubt(l, largest);
}

QX_AVX2 void settleHorizontal(const float* blurred, uint8_t* out, int i, const Lanes& l, const Gauss7Kernel& g) {
    const float* taps[7];
    for (int k = 0; k < 7; ++k) taps[k] = blurred + k;
    for (int v = 0; v < 4; ++v) {
        const int x = i + v * kVector;
        settle(l, horizontalSum(l, blurred + x).fraction, taps, x, g, [out](int p, uint8_t value) { out[p + 3] = value; });
    }
}

// Blocks start at 0, 32, ... and the last one ends at the last pixel, overlapping the one before
// (whose pixels get the same values again).
int nextBlock(int i, int count) { return i + kBlock >= count ? count : std::min(i + kBlock, count - kBlock); }

template <int R, bool Clamp>
QX_AVX2 void vertical(const uint8_t* const* rows, float* const* blurred, int width, const Lanes& l, const Gauss7Kernel& g) {
    for (int i = 0; i < width; i = nextBlock(i, width))
        if (const int doubt = verticalBlock<R, Clamp>(rows, blurred, i, l))
            for (int r = 0; r < R; ++r)
                if (doubt >> r & 1) settleVertical(rows + r, blurred[r], i, l, g);
}

template <bool Clamp>
QX_AVX2 void vertical(const uint8_t* const* rows, int count, float* const* blurred, int width, const Lanes& l,
                      const Gauss7Kernel& g) {
    switch (count) {
        case 1: vertical<1, Clamp>(rows, blurred, width, l, g); break;
        case 2: vertical<2, Clamp>(rows, blurred, width, l, g); break;
        case 3: vertical<3, Clamp>(rows, blurred, width, l, g); break;
        default: vertical<4, Clamp>(rows, blurred, width, l, g); break;
    }
}

}  // namespace

QX_AVX2 void gauss7Bytes(const uint8_t* const* rows, int count, float* const* blurred, uint8_t* const* out, int width,
                         const Gauss7Kernel& g) {
    const Lanes l{_mm256_set1_ps(g.weightF[0]), _mm256_set1_ps(g.weightF[1]), _mm256_set1_ps(g.weightF[2]),
                  _mm256_set1_ps(g.weightF[3]), _mm256_set1_ps(-g.slack),     _mm256_set1_ps(1.0f - 2.0f * g.slack),
                  _mm256_set1_ps(static_cast<float>(g.maxValue))};
    if (width < kBlock + 6) {  // too narrow for whole blocks in both passes: doubles
        for (int r = 0; r < count; ++r) {
            for (int i = 0; i < width; ++i) blurred[r][i] = static_cast<float>(exact(rows + r, i, g));
            const float* taps[7];
            for (int k = 0; k < 7; ++k) taps[k] = blurred[r] + k;
            for (int i = 0; i < width - 6; ++i) out[r][i + 3] = exact(taps, i, g);
        }
        return;
    }
    // Sums below the top + 1 need no clamp (the largest sum is the slack scaled back by 2^20).
    if (g.slack * 0x1p20f < static_cast<float>(g.maxValue) + 0.5f)
        vertical<false>(rows, count, blurred, width, l, g);
    else
        vertical<true>(rows, count, blurred, width, l, g);
    for (int r = 0; r < count; ++r)
        for (int i = 0; i < width - 6; i = nextBlock(i, width - 6))
            if (horizontalBlock(blurred[r], out[r], i, l)) settleHorizontal(blurred[r], out[r], i, l, g);
}

}  // namespace qx::analysis::avx2

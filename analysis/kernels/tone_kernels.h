// Kernels of the tone operations (histogram, lookup, brightness, sharpening) and of block matching
// (sums of absolute differences, equal bytes), in the same two forms as the filter kernels:
// `fast` for speed, `scalar` the plain definition the tests hold it to. Samples are `bytes` wide
// (1, or 2 for little-endian words read without alignment). No state: any thread may call them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qx::analysis {

#define QX_TONE_KERNELS                                                                            \
    /* hist[s & mask] += 1 for every sample s of the height rows of width samples, stride bytes    \
       apart (hist has mask + 1 counters). */                                                      \
    void histogram(const uint8_t* data, ptrdiff_t stride, int width, int height, int bytes,        \
                   uint32_t mask, uint32_t* hist);                                                 \
    /* out[i] = lut[in[i] & mask] for i < count, in and out of their own sample sizes; in may be   \
       out. */                                                                                     \
    void lookupRow(const uint8_t* in, int inBytes, uint8_t* out, int outBytes, int count,          \
                   uint32_t mask, const uint16_t* lut);                                            \
    /* out[i] = clamp((in[i] & maxValue) + delta, 0, maxValue) for i < count, maxValue + 1 a power  \
       of two and |delta| <= maxValue; in may be out. */                                           \
    void offsetRow(const uint8_t* in, uint8_t* out, int count, int bytes, int32_t delta,           \
                   int32_t maxValue);                                                              \
    /* out[x] for 1 <= x <= width - 2 (width >= 3): 5 p - the four side neighbours, clamped to     \
       0 .. maxValue. out is none of the input rows. */                                            \
    void sharpenRow(const uint8_t* above, const uint8_t* row, const uint8_t* below, uint8_t* out,  \
                    int width, int bytes, int32_t maxValue);                                       \
    /* Sum of |a[i] - b[i]| over count bytes. */                                                   \
    uint32_t sadRow(const uint8_t* a, const uint8_t* b, int count);                                \
    /* For each k < candidates: counts[k] = the number of equal bytes a[j * aStride + k + i] ==     \
       b[j * bStride + i], i < width, j < height (a block b against blocks of a one apart). */      \
    void countEqual(const uint8_t* a, ptrdiff_t aStride, const uint8_t* b, ptrdiff_t bStride,      \
                    int width, int height, int candidates, uint32_t* counts);

namespace fast {
QX_TONE_KERNELS
}
namespace scalar {
QX_TONE_KERNELS
}

#undef QX_TONE_KERNELS

}  // namespace qx::analysis

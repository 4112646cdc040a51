// Row kernels of the spatial filters. Each exists twice: `fast` is written and built for speed
// (vectorised, with an AVX2 clone where the build allows), `scalar` is the plain statement of the
// same result, kept as the reference the tests check `fast` against. Both give identical output.
// Rows are byte pointers; `bytes` is the sample size, 1 (a byte) or 2 (a little-endian word, read
// without alignment). No state: any thread may call them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qx::analysis {

// Weights of a 3x3 convolution, row by row; each product is truncated before the sum.
struct Conv3x3Kernel {
    float weight[9];
    int32_t maxValue;  // the sum is clamped to 0 .. maxValue
};

// Weights of a 7-tap blur in double precision and what the fast path needs to use floats safely.
struct Gauss7Kernel {
    double weight[7];
    float weightF[7];    // the weights rounded to float
    float slack;         // bound on |float sum - double sum| for byte samples
    bool byteFloatPath;  // false: the float forms sum every pixel in doubles
    int32_t maxValue;    // each sum is truncated and clamped to 0 .. maxValue
};

// Builds the blur weights for sigma > 0 and the clamp of bitPerPixel.
Gauss7Kernel makeGauss7Kernel(double sigma, int bitPerPixel);

#define QX_FILTER_KERNELS                                                                          \
    /* out[i] = sample i of row, as a float (exact: samples have at most 16 bits). */              \
    void samplesToFloats(const uint8_t* row, float* out, int count, int bytes);                    \
    /* out[x] for 1 <= x <= width - 2 (width >= 3): sum of trunc(w[r][c] * rows[r][x + c - 1]),    \
       the rows given as floats (samplesToFloats), out as samples of `bytes`. */                   \
    void conv3x3Row(const float* above, const float* row, const float* below, uint8_t* out,        \
                    int width, int bytes, const Conv3x3Kernel& kernel);                            \
    /* out[i] = clamp(trunc(sum over k of w[k] * taps[k][i])) for i < count, summed k = 0..6 in    \
       doubles (the blur of 9- to 16-bit pictures; bytes too). */                                  \
    void gauss7(const uint8_t* const taps[7], uint8_t* out, int count, int bytes,                  \
                const Gauss7Kernel& kernel);                                                       \
    /* count (1 to 4) output rows of the blur of an 8-bit picture from the count + 6 source rows   \
       around them: blurred[r][x] = the sum above of rows[r .. r + 6][x] for x < width, held as a \
       float; then out[r][x] = the sum of blurred[r][x - 3 .. x + 3] for 3 <= x <= width - 4. */  \
    void gauss7Bytes(const uint8_t* const* rows, int count, float* const* blurred,                 \
                     uint8_t* const* out, int width, const Gauss7Kernel& kernel);                  \
    /* out[x] = largest of row[x - 3 .. x + 2] that lies in the row (unsigned samples). */          \
    void maxRow6(const uint8_t* row, uint8_t* out, int width, int bytes);                          \
    /* out[x] = largest of rows[0 .. count - 1][x]. */                                             \
    void maxRows(const uint8_t* const* rows, int count, uint8_t* out, int width, int bytes);       \
    /* out[x] for 1 <= x <= width - 2 (width >= 3): median of the 3x3 samples & mask. */            \
    void median3x3Row(const uint8_t* above, const uint8_t* row, const uint8_t* below, uint8_t* out, \
                      int width, int bytes, uint32_t mask);                                        \
    /* sums[i] += row[i] for i < count. */                                                         \
    void accumulateBytes(const uint8_t* row, uint32_t* sums, size_t count);

namespace fast {
QX_FILTER_KERNELS
}
namespace scalar {
QX_FILTER_KERNELS
}

#undef QX_FILTER_KERNELS

}  // namespace qx::analysis

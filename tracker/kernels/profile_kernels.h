// Hot loops of the tracker. Each exists twice: `fast` is written and built for speed, `scalar` is
// the plain statement of the same result (the reference of the tests). Weights are integers
// (pixel counts of the dominant colours) and sums are doubles holding whole numbers, so the two
// forms, and running and direct sums, agree exactly. No state: any thread may call them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qx::tracker {

// Colour index of a B, G, R pixel: 3 bits per channel, blue highest.
inline int colourIndex(const uint8_t* bgr) { return (bgr[0] >> 5) * 64 + (bgr[1] >> 5) * 8 + (bgr[2] >> 5); }

constexpr int kColourCount = 512;

#define QX_PROFILE_KERNELS                                                                          \
    /* out[j] = unitOf[colourIndex(pixel j)] for count packed B, G, R pixels. */                    \
    void colourUnits(const uint8_t* bgr, int count, const int32_t* unitOf, int32_t* out);           \
    /* out[k] = in[k] + ... + in[k + span - 1] for k <= count - span. */                            \
    void slidingSums(const int32_t* in, int count, int span, double* out);                          \
    /* Sums down the columns of a weight picture (rows of `stride` values): out row ky, column j =  \
       weights[ky .. ky + span - 1][j] for ky < outRows and j < width; out rows are width long. */  \
    void slidingColumnSums(const int32_t* weights, size_t stride, int width, int span, int outRows, \
                           double* out);                                                            \
    /* acc[k] += (ref - values[k])^2 for k < count. */                                              \
    void addSquaredDifferences(const double* values, double ref, int count, double* acc);

namespace fast {
QX_PROFILE_KERNELS
}
namespace scalar {
QX_PROFILE_KERNELS
}

#undef QX_PROFILE_KERNELS

}  // namespace qx::tracker

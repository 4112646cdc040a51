// The tracker's loops built for speed: running sums and loops the compiler vectorises.
#include "profile_kernels.h"
#include "qx_kernel.h"

namespace qx::tracker::fast {

// The restrict qualifiers promise that the pixels and the output do not overlap, which lets the
// loop be vectorised.
QX_KERNEL void colourUnits(const uint8_t* bgr, int count, const int32_t* unitOf, int32_t* out) {
    const uint8_t* __restrict in = bgr;
    int32_t* __restrict o = out;
    for (int j = 0; j < count; ++j) o[j] = unitOf[colourIndex(in + 3 * j)];
}

QX_KERNEL void slidingSums(const int32_t* in, int count, int span, double* out) {
    // The first sum is written unconditionally below, so an input shorter than the span has to
    // leave here with out untouched.
    if (count < span) return;
    double sum = 0;
    for (int k = 0; k < span; ++k) sum += in[k];
    out[0] = sum;
    // Whole numbers below 2^53: adding and taking away is exact.
    for (int k = 1; k + span <= count; ++k) {
        // One value enters and one leaves, so the cost does not grow with the span: 1, 2, 3, 4
        // with span 2 gives 3, then 3 + 3 - 1 = 5, then 7.
        sum += static_cast<double>(in[k + span - 1]) - static_cast<double>(in[k - 1]);
        out[k] = sum;
    }
}

QX_KERNEL void slidingColumnSums(const int32_t* weights, size_t stride, int width, int span, int outRows,
                                 double* out) {
    if (outRows < 1) return;
    double* __restrict first = out;
    for (int j = 0; j < width; ++j) first[j] = 0;
    for (int i = 0; i < span; ++i) {
        const int32_t* __restrict w = weights + stride * i;
        for (int j = 0; j < width; ++j) first[j] += w[j];
    }
    // Each row is built from the output row above it, so rows must be made in order. With span 3,
    // row 1 adds weight row 3 and drops weight row 0.
    for (int ky = 1; ky < outRows; ++ky) {
        const double* __restrict previous = out + static_cast<size_t>(width) * (ky - 1);
        double* __restrict next = out + static_cast<size_t>(width) * ky;
        const int32_t* __restrict leaving = weights + stride * (ky - 1);
        const int32_t* __restrict entering = weights + stride * (ky + span - 1);
        for (int j = 0; j < width; ++j)
            next[j] = previous[j] + (static_cast<double>(entering[j]) - static_cast<double>(leaving[j]));
    }
}

// Adds to what acc already holds, so the caller sets the starting values; values and acc must not
// overlap.
QX_KERNEL void addSquaredDifferences(const double* values, double ref, int count, double* acc) {
    const double* __restrict v = values;
    double* __restrict a = acc;
    for (int k = 0; k < count; ++k) {
        const double d = ref - v[k];
        a[k] += d * d;
    }
}

}  // namespace qx::tracker::fast

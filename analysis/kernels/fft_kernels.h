// Butterflies of the FFT over several sequences at once: sequence l's value k sits at
// [k * kFftLanes + l] of split real and imaginary arrays, so every butterfly is a plain loop over
// the lanes that the compiler vectorises without shuffles. `fast` and `scalar` (the same arithmetic,
// not vectorised) give identical results. No state: any thread may call them.
#pragma once

#include <cstdint>

namespace qx::analysis {

constexpr int kFftLanes = 8;

#define QX_FFT_KERNELS                                                                             \
    /* In place, the radix-2 decimation-in-time passes of kFftLanes sequences of length n (a power \
       of two), given in bit-reversed order, giving their unnormalised forward transforms in       \
       natural order. cosines[k] = cos(2 pi k / n), sines[k] = sin(2 pi k / n) for k < n / 2. */   \
    void fftLanes(double* re, double* im, int n, const double* cosines, const double* sines);      \
    /* The columns past n / 2 of a row of the 2-D transform of real input from the row that        \
       mirrors it: re[u] = fromRe[n - u], im[u] = -fromIm[n - u] for n / 2 < u < n. */             \
    void mirrorRow(const double* fromRe, const double* fromIm, double* re, double* im, int n);

namespace fast {
QX_FFT_KERNELS
}
namespace scalar {
QX_FFT_KERNELS
}

#undef QX_FFT_KERNELS

}  // namespace qx::analysis

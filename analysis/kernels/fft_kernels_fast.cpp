// The FFT passes built for speed: each butterfly runs over the lanes with fixed trip count, which
// the compiler turns into whole vectors. The first stage has no twiddle (w = 1) and is done apart.
// The arithmetic per lane is the scalar twin's, so both give the same values.
#include "fft_kernels.h"

#ifdef QX_KERNEL_CLONES
#define QX_KERNEL __attribute__((target_clones("avx2", "default")))
#else
#define QX_KERNEL
#endif
#define QX_BODY inline __attribute__((always_inline))

namespace qx::analysis::fast {
namespace {

constexpr int L = kFftLanes;

QX_BODY void butterfly(double* __restrict ar, double* __restrict ai, double* __restrict br, double* __restrict bi,
                       double wr, double wi) {
    for (int l = 0; l < L; ++l) {
        const double tr = wr * br[l] - wi * bi[l], ti = wr * bi[l] + wi * br[l];
        br[l] = ar[l] - tr;
        bi[l] = ai[l] - ti;
        ar[l] += tr;
        ai[l] += ti;
    }
}

// w = 1: t = b, the value the general form computes (1 * b - 0 * b' for finite samples).
QX_BODY void butterflyUnit(double* __restrict ar, double* __restrict ai, double* __restrict br, double* __restrict bi) {
    for (int l = 0; l < L; ++l) {
        const double tr = br[l], ti = bi[l];
        br[l] = ar[l] - tr;
        bi[l] = ai[l] - ti;
        ar[l] += tr;
        ai[l] += ti;
    }
}

}  // namespace

QX_KERNEL void fftLanes(double* re, double* im, int n, const double* cosines, const double* sines) {
    for (int i = 0; i + 1 < n; i += 2) butterflyUnit(re + i * L, im + i * L, re + (i + 1) * L, im + (i + 1) * L);
    for (int le = 4; le <= n; le <<= 1) {
        const int half = le / 2, stride = n / le;
        for (int g = 0; g < n; g += le) {
            butterflyUnit(re + g * L, im + g * L, re + (g + half) * L, im + (g + half) * L);
            for (int j = 1; j < half; ++j) {
                const int i = g + j;
                butterfly(re + i * L, im + i * L, re + (i + half) * L, im + (i + half) * L, cosines[j * stride],
                          -sines[j * stride]);
            }
        }
    }
}

}  // namespace qx::analysis::fast

// The FFT passes as written: every stage with its twiddle factors, lane by lane.
#include "fft_kernels.h"

namespace qx::analysis::scalar {

// In-place radix-2 passes, each doubling the block length. They need n to be a power of two and
// the input already in bit-reversed order, since nothing here reorders it.
void fftLanes(double* re, double* im, int n, const double* cosines, const double* sines) {
    constexpr int L = kFftLanes;
    for (int le = 2; le <= n; le <<= 1) {
        const int half = le / 2, stride = n / le;
        for (int j = 0; j < half; ++j) {
            // One table serves every stage: with n = 8 and le = 4, stride is 2 and j = 1 reads
            // entry 2.
            const double wr = cosines[j * stride], wi = -sines[j * stride];
            for (int i = j; i < n; i += le)
                for (int l = 0; l < L; ++l) {
                    double* ar = re + i * L + l;
                    double* ai = im + i * L + l;
                    double* br = re + (i + half) * L + l;
                    double* bi = im + (i + half) * L + l;
                    const double tr = wr * *br - wi * *bi, ti = wr * *bi + wi * *br;
                    *br = *ar - tr;
                    *bi = *ai - ti;
                    *ar += tr;
                    *ai += ti;
                }
        }
    }
}

// Fills the upper half by conjugate symmetry: n = 8 writes 5, 6, 7 from 3, 2, 1 and leaves 0 to 4
// untouched.
void mirrorRow(const double* fromRe, const double* fromIm, double* re, double* im, int n) {
    for (int u = n / 2 + 1; u < n; ++u) {
        re[u] = fromRe[n - u];
        im[u] = -fromIm[n - u];
    }
}

}  // namespace qx::analysis::scalar

// The FFT passes built for speed: each butterfly works on the lanes as whole vectors; butterflies
// whose twiddle is 1 skip the multiplication.
// The arithmetic per lane is the scalar twin's, so both give the same values.
#include "fft_kernels.h"
#include "qx_kernel.h"

#include <cstddef>
#include <cstring>

namespace qx::analysis::fast {
namespace {

constexpr int L = kFftLanes;

// Four doubles as one value (GCC and clang vector extensions; split in two on builds without AVX).
// The compiler would unroll an eight-lane loop before vectorising it and leave it scalar.
typedef double Vec __attribute__((vector_size(32)));
constexpr int kVec = 4;

// Values pass by reference: a vector passed by value would change the ABI between the clones.
QX_BODY void load(Vec& v, const double* p) { std::memcpy(&v, p, sizeof v); }
QX_BODY void store(double* p, const Vec& v) { std::memcpy(p, &v, sizeof v); }

QX_BODY void butterfly(double* ar, double* ai, double* br, double* bi, double wr, double wi) {
    for (int l = 0; l < L; l += kVec) {
        Vec xr, xi, yr, yi;
        load(xr, br + l), load(xi, bi + l), load(yr, ar + l), load(yi, ai + l);
        const Vec tr = wr * xr - wi * xi, ti = wr * xi + wi * xr;
        store(br + l, yr - tr);
        store(bi + l, yi - ti);
        store(ar + l, yr + tr);
        store(ai + l, yi + ti);
    }
}

// w = 1: t = b, the value the general form computes (1 * b - 0 * b' for finite samples).
QX_BODY void butterflyUnit(double* ar, double* ai, double* br, double* bi) {
    for (int l = 0; l < L; l += kVec) {
        Vec tr, ti, yr, yi;
        load(tr, br + l), load(ti, bi + l), load(yr, ar + l), load(yi, ai + l);
        store(br + l, yr - tr);
        store(bi + l, yi - ti);
        store(ar + l, yr + tr);
        store(ai + l, yi + ti);
    }
}

}  // namespace

// Stages in pairs: the stages of half m and 2m done together on four values m apart each, which
// halves the passes over the buffer. Every butterfly is the one its own stage would do, with the
// same twiddle from the table, so the order of work changes and the values do not. An odd stage
// left over is done alone at the end.
QX_KERNEL void fftLanes(double* re, double* im, int n, const double* cosines, const double* sines) {
    auto v = [&](int i) { return static_cast<ptrdiff_t>(i) * L; };
    int m = 1;
    for (; 4 * m <= n; m *= 4) {
        const int s1 = n / (2 * m), s2 = n / (4 * m);
        for (int g = 0; g < n; g += 4 * m)
            for (int j = 0; j < m; ++j) {
                const int a0 = g + j, a1 = a0 + m, a2 = a1 + m, a3 = a2 + m;
                if (j == 0) {
                    butterflyUnit(re + v(a0), im + v(a0), re + v(a1), im + v(a1));
                    butterflyUnit(re + v(a2), im + v(a2), re + v(a3), im + v(a3));
                    butterflyUnit(re + v(a0), im + v(a0), re + v(a2), im + v(a2));
                } else {
                    const double w1r = cosines[j * s1], w1i = -sines[j * s1];
                    butterfly(re + v(a0), im + v(a0), re + v(a1), im + v(a1), w1r, w1i);
                    butterfly(re + v(a2), im + v(a2), re + v(a3), im + v(a3), w1r, w1i);
                    butterfly(re + v(a0), im + v(a0), re + v(a2), im + v(a2), cosines[j * s2], -sines[j * s2]);
                }
                butterfly(re + v(a1), im + v(a1), re + v(a3), im + v(a3), cosines[(j + m) * s2], -sines[(j + m) * s2]);
            }
    }
    if (2 * m == n) {
        const int stride = n / (2 * m);
        butterflyUnit(re, im, re + v(m), im + v(m));
        for (int j = 1; j < m; ++j) butterfly(re + v(j), im + v(j), re + v(j + m), im + v(j + m), cosines[j * stride], -sines[j * stride]);
    }
}

// A reversed copy: vectorised with lane permutes where the clone has them. fromRe may be re (the
// mirror of row 0 is row 0), so no restrict; the halves read and written never overlap.
QX_KERNEL void mirrorRow(const double* fromRe, const double* fromIm, double* re, double* im, int n) {
    const int first = n / 2 + 1;
    for (int u = first; u < n; ++u) {
        re[u] = fromRe[n - u];
        im[u] = -fromIm[n - u];
    }
}

}  // namespace qx::analysis::fast

// The 2-D FFT of a real picture by rows then columns, using the symmetry of real input: two rows
// go through one complex transform and are split apart afterwards, only the columns 0 .. width / 2
// of the half spectrum are transformed, and the other columns are their conjugate mirror. Rows
// and columns are transformed kFftLanes at a time, in a contiguous buffer of their own.
#include <qx/analysis/fft.h>
#include <qx/image/bitmap.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include <platform/export_guard.h>
#include "kernels/fft_kernels.h"

namespace qx::analysis {
namespace {

constexpr int L = kFftLanes;
constexpr int kColumnsPerPass = 4 * L;  // four lane groups: 256 bytes of each row per pass

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
template <class T> using HeapArray = std::unique_ptr<T[], FreeDeleter>;

template <class T> HeapArray<T> heapArray(size_t count, bool zeroed) {
    void* p = zeroed ? std::calloc(count, sizeof(T)) : std::malloc(count * sizeof(T));
    return HeapArray<T>(static_cast<T*>(p));
}

bool powerOfTwo(int n) { return n > 0 && (n & (n - 1)) == 0; }

// Twiddle factors and bit-reversed order of one transform length.
struct Plan {
    int n;
    std::vector<double> cosines, sines;
    std::vector<int> reversed;

    explicit Plan(int n) : n(n), cosines(n / 2), sines(n / 2), reversed(n) {
        for (int k = 0; k < n / 2; ++k) {
            const double angle = 2.0 * M_PI * k / n;
            cosines[k] = std::cos(angle);
            sines[k] = std::sin(angle);
        }
        int bits = 0;
        while ((1 << bits) < n) ++bits;
        for (int k = 0; k < n; ++k) {
            int r = 0;
            for (int b = 0; b < bits; ++b) r |= ((k >> b) & 1) << (bits - 1 - b);
            reversed[k] = r;
        }
    }
    void transform(double* re, double* im) const { fast::fftLanes(re, im, n, cosines.data(), sines.data()); }
};

// Used by one call on its own thread.
class Transform2D {
public:
    Transform2D(const uint8_t* data, int height, int width, double* real, double* imag)
        : data_(data), h_(height), w_(width), real_(real), imag_(imag), rows_(width), columns_(height),
          re_(static_cast<size_t>(std::max(width, height)) * kColumnsPerPass), im_(re_.size()), zeros_(static_cast<size_t>(width)) {}

    void run() {
        for (int pair = 0; pair < (h_ + 1) / 2; pair += L) rowBlock(pair);
        const int halfColumns = w_ / 2 + 1;
        for (int u = 0; u < halfColumns; u += kColumnsPerPass) columnBlock(u, std::min(kColumnsPerPass, halfColumns - u));
        mirror();
    }

private:
    size_t at(int y, int x) const { return static_cast<size_t>(y) * static_cast<size_t>(w_) + static_cast<size_t>(x); }
    const uint8_t* rowOrZeros(int y) const { return y < h_ ? data_ + at(y, 0) : zeros_.data(); }

    // Rows 2p and 2p + 1 (p = first .. first + L - 1) as the real and imaginary parts of lane p,
    // transformed, then separated: with Z the transform of a + ib, A(u) = (Z(u) + conj Z(-u)) / 2 and
    // B(u) = (Z(u) - conj Z(-u)) / 2i. Columns 0 .. width / 2 are stored.
    void rowBlock(int first) {
        const uint8_t* a[L];
        const uint8_t* b[L];
        for (int l = 0; l < L; ++l) a[l] = rowOrZeros(2 * (first + l)), b[l] = rowOrZeros(2 * (first + l) + 1);
        for (int x = 0; x < w_; ++x) {
            const size_t k = static_cast<size_t>(rows_.reversed[x]) * L;
            for (int l = 0; l < L; ++l) re_[k + l] = a[l][x], im_[k + l] = b[l][x];
        }
        rows_.transform(re_.data(), im_.data());
        for (int l = 0; l < L && 2 * (first + l) < h_; ++l) {
            const int y = 2 * (first + l);
            for (int u = 0; u <= w_ / 2; ++u) {
                const size_t z = static_cast<size_t>(u) * L + l, c = static_cast<size_t>((w_ - u) & (w_ - 1)) * L + l;
                real_[at(y, u)] = 0.5 * (re_[z] + re_[c]);
                imag_[at(y, u)] = 0.5 * (im_[z] - im_[c]);
                if (y + 1 < h_) {
                    real_[at(y + 1, u)] = 0.5 * (im_[z] + im_[c]);
                    imag_[at(y + 1, u)] = -0.5 * (re_[z] - re_[c]);
                }
            }
        }
    }

    // Columns first .. first + count - 1 (count <= kColumnsPerPass) gathered into groups of lanes
    // (the rest zero), transformed, put back. Several groups per pass read longer pieces of each
    // row, so a pass over the rows touches each page of the arrays fewer times.
    void columnBlock(int first, int count) {
        const size_t group = static_cast<size_t>(h_) * L;
        const int groups = (count + L - 1) / L;
        for (int v = 0; v < h_; ++v) {
            const size_t k = static_cast<size_t>(columns_.reversed[v]) * L;
            for (int b = 0; b < groups; ++b) {
                const int lanes = std::min(L, count - b * L);
                copyLanes(re_.data() + b * group + k, real_ + at(v, first + b * L), lanes);
                copyLanes(im_.data() + b * group + k, imag_ + at(v, first + b * L), lanes);
                std::fill(re_.data() + b * group + k + lanes, re_.data() + b * group + k + L, 0.0);
                std::fill(im_.data() + b * group + k + lanes, im_.data() + b * group + k + L, 0.0);
            }
        }
        for (int b = 0; b < groups; ++b) columns_.transform(re_.data() + b * group, im_.data() + b * group);
        for (int v = 0; v < h_; ++v)
            for (int b = 0; b < groups; ++b) {
                const int lanes = std::min(L, count - b * L);
                const size_t k = b * group + static_cast<size_t>(v) * L;
                copyLanes(real_ + at(v, first + b * L), re_.data() + k, lanes);
                copyLanes(imag_ + at(v, first + b * L), im_.data() + k, lanes);
            }
    }

    // A whole group as one fixed-size copy, which the compiler inlines; the partial last one apart.
    static void copyLanes(double* to, const double* from, int lanes) {
        if (lanes == L)
            std::memcpy(to, from, sizeof(double) * L);
        else
            std::memcpy(to, from, sizeof(double) * static_cast<size_t>(lanes));
    }

    // The transform of real input is conjugate-symmetric: X(u, v) = conj X(width - u, height - v),
    // which gives the columns past width / 2, row by row.
    void mirror() {
        for (int v = 0; v < h_; ++v) {
            const size_t from = at((h_ - v) & (h_ - 1), 0);
            fast::mirrorRow(real_ + from, imag_ + from, real_ + at(v, 0), imag_ + at(v, 0), w_);
        }
    }

    const uint8_t* data_;
    int h_, w_;
    double *real_, *imag_;
    Plan rows_, columns_;
    // Lane groups of kFftLanes sequences each, value k of lane l at k * kFftLanes + l in its group.
    std::vector<double> re_, im_;
    std::vector<uint8_t> zeros_;   // the missing partner of an odd last row
};

int fft(const uint8_t* data, qx_fftResult_st* result, int height, int width) {
    if (!data || !result) return QX_IMG_ERR_NULL;
    // The radix-2 passes index by halving: any other length would run past the buffers.
    if (!powerOfTwo(height) || !powerOfTwo(width)) return QX_IMG_ERR_SIZE;
    const uint64_t count = uint64_t{static_cast<uint32_t>(height)} * static_cast<uint32_t>(width);
    if (count > PTRDIFF_MAX / sizeof(double)) return QX_IMG_ERR_SIZE;
    HeapArray<double> real = heapArray<double>(count, false), imag = heapArray<double>(count, false);
    HeapArray<uint8_t> image = heapArray<uint8_t>(count, true);
    if (!real || !imag || !image) return QX_IMG_ERR_NOMEM;
    Transform2D(data, height, width, real.get(), imag.get()).run();
    result->real = real.release();
    result->imag = imag.release();
    result->image = image.release();
    return QX_IMG_OK;
}

}  // namespace
}  // namespace qx::analysis

extern "C" QX_TESSALY_API int QX_FFT(const uint8_t* data, qx_fftResult_st* result, int height, int width) {
    return qx::platform::guarded<int>(QX_IMG_ERR_NOMEM, [&] { return qx::analysis::fft(data, result, height, width); });
}

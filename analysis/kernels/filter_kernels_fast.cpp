// The filter kernels built for speed: plain loops over fixed sample types that the compiler
// vectorises (-O3, no fused multiply-add, so results match the scalar twins bit for bit).
#include <algorithm>

#include "filter_kernels.h"
#include "sample_access.h"

#ifdef QX_KERNEL_CLONES
#define QX_KERNEL __attribute__((target_clones("avx2", "default")))
#else
#define QX_KERNEL
#endif

namespace qx::analysis::fast {
namespace {

template <class T>
inline void conv3x3(const uint8_t* __restrict a, const uint8_t* __restrict r, const uint8_t* __restrict b,
                    uint8_t* __restrict out, int width, const Conv3x3Kernel& k) {
    const float* w = k.weight;
    const int maxValue = k.maxValue;
    auto p = [](float weight, const uint8_t* row, int i) {
        return static_cast<int>(weight * static_cast<float>(loadSample<T>(row, i)));
    };
    for (int x = 1; x < width - 1; ++x) {
        int s = p(w[0], a, x - 1) + p(w[1], a, x) + p(w[2], a, x + 1);
        s += p(w[3], r, x - 1) + p(w[4], r, x) + p(w[5], r, x + 1);
        s += p(w[6], b, x - 1) + p(w[7], b, x) + p(w[8], b, x + 1);
        storeSample<T>(out, x, static_cast<T>(std::clamp(s, 0, maxValue)));
    }
}

template <class T> inline double gaussExact(const uint8_t* const taps[7], int i, const double* w) {
    double s = w[0] * static_cast<double>(loadSample<T>(taps[0], i));
    for (int k = 1; k < 7; ++k) s += w[k] * static_cast<double>(loadSample<T>(taps[k], i));
    return s;
}

// Double sums in the reference order, vectorised across pixels.
template <class T>
inline void gaussDouble(const uint8_t* const taps[7], uint8_t* __restrict out, int count, const Gauss7Kernel& g) {
    const uint8_t* __restrict t0 = taps[0];
    const uint8_t* __restrict t1 = taps[1];
    const uint8_t* __restrict t2 = taps[2];
    const uint8_t* __restrict t3 = taps[3];
    const uint8_t* __restrict t4 = taps[4];
    const uint8_t* __restrict t5 = taps[5];
    const uint8_t* __restrict t6 = taps[6];
    const double* w = g.weight;
    const double top = g.maxValue;
    for (int i = 0; i < count; ++i) {
        double s = w[0] * static_cast<double>(loadSample<T>(t0, i));
        s += w[1] * static_cast<double>(loadSample<T>(t1, i));
        s += w[2] * static_cast<double>(loadSample<T>(t2, i));
        s += w[3] * static_cast<double>(loadSample<T>(t3, i));
        s += w[4] * static_cast<double>(loadSample<T>(t4, i));
        s += w[5] * static_cast<double>(loadSample<T>(t5, i));
        s += w[6] * static_cast<double>(loadSample<T>(t6, i));
        storeSample<T>(out, i, static_cast<T>(static_cast<int>(std::min(s, top))));
    }
}

// Bytes in floats: a pixel whose float sum lies within the slack of an integer (where the float
// and double truncations could differ) is flagged and summed again in doubles.
inline void gaussBytes(const uint8_t* const taps[7], uint8_t* __restrict out, int count, const Gauss7Kernel& g) {
    constexpr int kChunk = 64;
    const uint8_t* __restrict t0 = taps[0];
    const uint8_t* __restrict t1 = taps[1];
    const uint8_t* __restrict t2 = taps[2];
    const uint8_t* __restrict t3 = taps[3];
    const uint8_t* __restrict t4 = taps[4];
    const uint8_t* __restrict t5 = taps[5];
    const uint8_t* __restrict t6 = taps[6];
    const float* w = g.weightF;
    const float slack = g.slack;
    for (int base = 0; base < count; base += kChunk) {
        const int n = std::min(kChunk, count - base);
        uint8_t flagged[kChunk];
        uint8_t any = 0;
        for (int j = 0; j < n; ++j) {
            const int i = base + j;
            float s = w[0] * static_cast<float>(t0[i]);
            s += w[1] * static_cast<float>(t1[i]);
            s += w[2] * static_cast<float>(t2[i]);
            s += w[3] * static_cast<float>(t3[i]);
            s += w[4] * static_cast<float>(t4[i]);
            s += w[5] * static_cast<float>(t5[i]);
            s += w[6] * static_cast<float>(t6[i]);
            const int lo = static_cast<int>(s - slack);
            const int hi = static_cast<int>(s + slack);
            flagged[j] = static_cast<uint8_t>(lo != hi);
            any |= flagged[j];
            out[i] = static_cast<uint8_t>(std::min(lo, 255));
        }
        if (!any) continue;
        for (int j = 0; j < n; ++j) {
            if (!flagged[j]) continue;
            const double s = gaussExact<uint8_t>(taps, base + j, g.weight);
            out[base + j] = static_cast<uint8_t>(static_cast<int>(std::min(s, 255.0)));
        }
    }
}

template <class T> inline void maxRow6(const uint8_t* __restrict row, uint8_t* __restrict out, int width) {
    auto at = [row](int i) { return loadSample<T>(row, i); };
    auto clipped = [&](int x) {
        T m = 0;
        for (int i = std::max(0, x - 3); i < std::min(width, x + 3); ++i) m = std::max(m, at(i));
        return m;
    };
    const int inner = width - 2;  // x + 2 < width
    int x = 0;
    for (; x < std::min(3, width); ++x) storeSample<T>(out, x, clipped(x));
    for (; x < inner; ++x) {
        const T m = std::max(std::max(std::max(at(x - 3), at(x - 2)), std::max(at(x - 1), at(x))),
                             std::max(at(x + 1), at(x + 2)));
        storeSample<T>(out, x, m);
    }
    for (; x < width; ++x) storeSample<T>(out, x, clipped(x));
}

template <class T>
inline void maxRows(const uint8_t* const* rows, int count, uint8_t* __restrict out, int width) {
    const uint8_t* __restrict first = rows[0];
    if (count == 1) {
        std::copy(first, first + static_cast<ptrdiff_t>(width) * sizeof(T), out);
        return;
    }
    const uint8_t* __restrict second = rows[1];
    for (int x = 0; x < width; ++x)
        storeSample<T>(out, x, std::max(loadSample<T>(first, x), loadSample<T>(second, x)));
    for (int k = 2; k < count; ++k) {
        const uint8_t* __restrict next = rows[k];
        for (int x = 0; x < width; ++x)
            storeSample<T>(out, x, std::max(loadSample<T>(out, x), loadSample<T>(next, x)));
    }
}

template <class T> inline T median3(T a, T b, T c) {
    return std::max(std::min(a, b), std::min(std::max(a, b), c));
}

// Median of nine from sorted columns: the middle of (largest column minimum, median of the column
// medians, smallest column maximum).
template <class T>
inline void median3x3(const uint8_t* __restrict a, const uint8_t* __restrict r, const uint8_t* __restrict b,
                      uint8_t* __restrict out, int width, uint32_t mask) {
    const T m = static_cast<T>(mask);
    for (int x = 1; x < width - 1; ++x) {
        T lo[3], mid[3], hi[3];
        for (int c = 0; c < 3; ++c) {
            const T p = loadSample<T>(a, x + c - 1) & m;
            const T q = loadSample<T>(r, x + c - 1) & m;
            const T s = loadSample<T>(b, x + c - 1) & m;
            lo[c] = std::min(std::min(p, q), s);
            hi[c] = std::max(std::max(p, q), s);
            mid[c] = median3(p, q, s);
        }
        const T maxLo = std::max(std::max(lo[0], lo[1]), lo[2]);
        const T minHi = std::min(std::min(hi[0], hi[1]), hi[2]);
        storeSample<T>(out, x, median3(maxLo, median3(mid[0], mid[1], mid[2]), minHi));
    }
}

}  // namespace

QX_KERNEL void conv3x3Row(const uint8_t* above, const uint8_t* row, const uint8_t* below, uint8_t* out,
                          int width, int bytes, const Conv3x3Kernel& kernel) {
    if (bytes == 1)
        conv3x3<uint8_t>(above, row, below, out, width, kernel);
    else
        conv3x3<uint16_t>(above, row, below, out, width, kernel);
}

QX_KERNEL void gauss7(const uint8_t* const taps[7], uint8_t* out, int count, int bytes, const Gauss7Kernel& kernel) {
    if (bytes == 1 && kernel.byteFloatPath)
        gaussBytes(taps, out, count, kernel);
    else if (bytes == 1)
        gaussDouble<uint8_t>(taps, out, count, kernel);
    else
        gaussDouble<uint16_t>(taps, out, count, kernel);
}

QX_KERNEL void maxRow6(const uint8_t* row, uint8_t* out, int width, int bytes) {
    if (bytes == 1)
        maxRow6<uint8_t>(row, out, width);
    else
        maxRow6<uint16_t>(row, out, width);
}

QX_KERNEL void maxRows(const uint8_t* const* rows, int count, uint8_t* out, int width, int bytes) {
    if (bytes == 1)
        maxRows<uint8_t>(rows, count, out, width);
    else
        maxRows<uint16_t>(rows, count, out, width);
}

QX_KERNEL void median3x3Row(const uint8_t* above, const uint8_t* row, const uint8_t* below, uint8_t* out,
                            int width, int bytes, uint32_t mask) {
    if (bytes == 1)
        median3x3<uint8_t>(above, row, below, out, width, mask);
    else
        median3x3<uint16_t>(above, row, below, out, width, mask);
}

QX_KERNEL void accumulateBytes(const uint8_t* row, uint32_t* sums, size_t count) {
    const uint8_t* __restrict in = row;
    uint32_t* __restrict acc = sums;
    for (size_t i = 0; i < count; ++i) acc[i] += in[i];
}

}  // namespace qx::analysis::fast

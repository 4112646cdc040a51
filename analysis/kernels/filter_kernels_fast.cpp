// The filter kernels built for speed: plain loops over fixed sample types that the compiler
// vectorises (-O3). Nothing is contracted into fused multiply-adds behind our back, so the results
// match the scalar twins bit for bit; the AVX2 form of the 8-bit blur (gauss7_avx2.cpp) uses them on
// purpose, inside its error bound.
#include <algorithm>

#include "filter_kernels.h"
#include "gauss7_avx2.h"
#include "sample_access.h"
#include "qx_kernel.h"

namespace qx::analysis::fast {
namespace {

template <class T> QX_BODY void toFloats(const uint8_t* __restrict row, float* __restrict out, int count) {
    for (int i = 0; i < count; ++i) out[i] = static_cast<float>(loadSample<T>(row, i));
}

template <class T>
QX_BODY void conv3x3(const float* __restrict a, const float* __restrict r, const float* __restrict b,
                    uint8_t* __restrict out, int width, const Conv3x3Kernel& k) {
    const float w0 = k.weight[0], w1 = k.weight[1], w2 = k.weight[2], w3 = k.weight[3], w4 = k.weight[4];
    const float w5 = k.weight[5], w6 = k.weight[6], w7 = k.weight[7], w8 = k.weight[8];
    const int maxValue = k.maxValue;
    auto p = [](float weight, float sample) { return static_cast<int>(weight * sample); };
    for (int x = 1; x < width - 1; ++x) {
        int s = p(w0, a[x - 1]) + p(w1, a[x]) + p(w2, a[x + 1]);
        s += p(w3, r[x - 1]) + p(w4, r[x]) + p(w5, r[x + 1]);
        s += p(w6, b[x - 1]) + p(w7, b[x]) + p(w8, b[x + 1]);
        storeSample<T>(out, x, static_cast<T>(std::clamp(s, 0, maxValue)));
    }
}

// Double sums in the reference order, vectorised across pixels.
template <class T>
QX_BODY void gaussDouble(const uint8_t* const taps[7], uint8_t* __restrict out, int count, const Gauss7Kernel& g) {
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

// Samples (bytes, or bytes held in floats) summed again in doubles, in the reference order.
template <class In> double gaussExact(const In* const taps[7], int i, const double* w) {
    double s = w[0] * static_cast<double>(taps[0][i]);
    for (int k = 1; k < 7; ++k) s += w[k] * static_cast<double>(taps[k][i]);
    return s;
}

// Byte samples summed in floats. The float sum (symmetric weights paired) is within the slack of the
// double sum; where an integer lies within the slack of it, the truncations could differ, and that
// pixel is summed again in doubles, the defined precision (about one pixel in two thousand).
template <class In, class Out>
QX_BODY void gaussFloats(const In* const taps[7], Out* __restrict out, int count, const Gauss7Kernel& g) {
    constexpr int kSpan = 1024, kBlock = 32;
    const In* __restrict t0 = taps[0];
    const In* __restrict t1 = taps[1];
    const In* __restrict t2 = taps[2];
    const In* __restrict t3 = taps[3];
    const In* __restrict t4 = taps[4];
    const In* __restrict t5 = taps[5];
    const In* __restrict t6 = taps[6];
    const float outer = g.weightF[0], far = g.weightF[1], near = g.weightF[2], centre = g.weightF[3];
    const float slack = g.slack;
    const int top = g.maxValue;
    auto exact = [&](int i) { return static_cast<Out>(static_cast<int>(std::min(gaussExact(taps, i, g.weight), double(top)))); };
    if (!g.byteFloatPath) {
        for (int i = 0; i < count; ++i) out[i] = exact(i);
        return;
    }
    auto pair = [](In a, In b) { return static_cast<float>(a + b); };  // exact: integers below 2^24
    int32_t differs[kSpan];
    for (int base = 0; base < count; base += kSpan) {
        const int n = std::min(kSpan, count - base);
        for (int j = 0; j < n; ++j) {
            const int i = base + j;
            const float s = outer * pair(t0[i], t6[i]) + (far * pair(t1[i], t5[i]) + (near * pair(t2[i], t4[i]) + centre * static_cast<float>(t3[i])));
            const int lo = static_cast<int>(s - slack);
            const int hi = static_cast<int>(s + slack);
            differs[j] = lo ^ hi;
            out[i] = static_cast<Out>(std::min(lo, top));
        }
        for (int b = 0; b < n; b += kBlock) {
            const int end = std::min(n, b + kBlock);
            int32_t any = 0;
            if (end - b == kBlock)
                for (int j = 0; j < kBlock; ++j) any |= differs[b + j];
            else
                for (int j = b; j < end; ++j) any |= differs[j];
            if (!any) continue;
            for (int j = b; j < end; ++j)
                if (differs[j]) out[base + j] = exact(base + j);
        }
    }
}

// Largest of six from pair maxima: m2[i] = max(row[i], row[i + 1]), then three of those.
template <class T> QX_BODY void maxRow6(const uint8_t* __restrict row, uint8_t* __restrict out, int width) {
    auto at = [row](int i) { return loadSample<T>(row, i); };
    auto clipped = [&](int x) {
        T m = 0;
        for (int i = std::max(0, x - 3); i < std::min(width, x + 3); ++i) m = std::max(m, at(i));
        return m;
    };
    constexpr int kChunk = 1024;
    T m2[kChunk + 4];
    const int last = width - 3;  // pixels 3 .. last have their whole window in the row
    for (int base = 3; base <= last; base += kChunk) {
        const int end = std::min(last + 1, base + kChunk);  // pixels base .. end - 1
        // m2[j] = pair at row index base - 3 + j, for j up to end - base + 3
        for (int j = 0; j < end - base + 4; ++j) {
            const T p = at(base - 3 + j), q = at(base - 2 + j);
            m2[j] = std::max(p, q);
        }
        for (int x = base; x < end; ++x) {
            const int j = x - base;
            const T a = m2[j], b = m2[j + 2], c = m2[j + 4];
            storeSample<T>(out, x, std::max(std::max(a, b), c));
        }
    }
    for (int x = 0; x < std::min(3, width); ++x) storeSample<T>(out, x, clipped(x));
    for (int x = std::max(3, last + 1); x < width; ++x) storeSample<T>(out, x, clipped(x));
}

template <class T, int N> QX_BODY void maxRowsOf(const uint8_t* const* rows, uint8_t* __restrict out, int width) {
    const uint8_t* r[N];
    for (int k = 0; k < N; ++k) r[k] = rows[k];
    for (int x = 0; x < width; ++x) {
        T m = loadSample<T>(r[0], x);
        for (int k = 1; k < N; ++k) m = std::max(m, loadSample<T>(r[k], x));
        storeSample<T>(out, x, m);
    }
}

// One pass per output row with the row count fixed at compile time (1 to 6).
template <class T> QX_BODY void maxRows(const uint8_t* const* rows, int count, uint8_t* out, int width) {
    switch (count) {
        case 1: maxRowsOf<T, 1>(rows, out, width); break;
        case 2: maxRowsOf<T, 2>(rows, out, width); break;
        case 3: maxRowsOf<T, 3>(rows, out, width); break;
        case 4: maxRowsOf<T, 4>(rows, out, width); break;
        case 5: maxRowsOf<T, 5>(rows, out, width); break;
        default: maxRowsOf<T, 6>(rows, out, width); break;
    }
}

template <class T> QX_BODY T median3(T a, T b, T c) {
    return std::max(std::min(a, b), std::min(std::max(a, b), c));
}

// Median of nine from sorted columns: the middle of (largest column minimum, median of the column
// medians, smallest column maximum). Each column is sorted once for the three pixels that read it.
template <class T>
QX_BODY void median3x3(const uint8_t* __restrict a, const uint8_t* __restrict r, const uint8_t* __restrict b,
                      uint8_t* __restrict out, int width, uint32_t mask) {
    constexpr int kChunk = 2048;
    const T m = static_cast<T>(mask);
    T lo[kChunk + 2], mid[kChunk + 2], hi[kChunk + 2];
    for (int base = 0; base + 2 < width; base += kChunk) {
        const int columns = std::min(kChunk + 2, width - base);  // columns base .. base + columns - 1
        for (int c = 0; c < columns; ++c) {
            const T p = loadSample<T>(a, base + c) & m;
            const T q = loadSample<T>(r, base + c) & m;
            const T s = loadSample<T>(b, base + c) & m;
            lo[c] = std::min(std::min(p, q), s);
            hi[c] = std::max(std::max(p, q), s);
            mid[c] = median3(p, q, s);
        }
        uint8_t* __restrict o = out + static_cast<ptrdiff_t>(base) * sizeof(T);
        for (int c = 1; c < columns - 1; ++c) {
            // Values, not references into the arrays: std::max of references reads like a gather.
            const T l0 = lo[c - 1], l1 = lo[c], l2 = lo[c + 1];
            const T h0 = hi[c - 1], h1 = hi[c], h2 = hi[c + 1];
            const T maxLo = std::max(std::max(l0, l1), l2);
            const T minHi = std::min(std::min(h0, h1), h2);
            storeSample<T>(o, c, median3(maxLo, median3(mid[c - 1], mid[c], mid[c + 1]), minHi));
        }
    }
}

}  // namespace

QX_KERNEL void samplesToFloats(const uint8_t* row, float* out, int count, int bytes) {
    if (bytes == 1)
        toFloats<uint8_t>(row, out, count);
    else
        toFloats<uint16_t>(row, out, count);
}

QX_KERNEL void conv3x3Row(const float* above, const float* row, const float* below, uint8_t* out, int width,
                          int bytes, const Conv3x3Kernel& kernel) {
    if (bytes == 1)
        conv3x3<uint8_t>(above, row, below, out, width, kernel);
    else
        conv3x3<uint16_t>(above, row, below, out, width, kernel);
}

namespace {
bool hasFma() {
    static const bool has = [] {
        __builtin_cpu_init();  // may run before the library's constructors
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    }();
    return has;
}
}  // namespace

QX_KERNEL void gauss7Bytes(const uint8_t* const* rows, int count, float* const* blurred, uint8_t* const* out, int width,
                           const Gauss7Kernel& kernel) {
    if (kernel.byteFloatPath && kernel.maxValue == 255 && hasFma())
        return avx2::gauss7Bytes(rows, count, blurred, out, width, kernel);
    for (int r = 0; r < count; ++r) {
        gaussFloats<uint8_t, float>(rows + r, blurred[r], width, kernel);
        const float* taps[7];
        for (int k = 0; k < 7; ++k) taps[k] = blurred[r] + k;
        gaussFloats<float, uint8_t>(taps, out[r] + 3, width - 6, kernel);
    }
}

QX_KERNEL void gauss7(const uint8_t* const taps[7], uint8_t* out, int count, int bytes, const Gauss7Kernel& kernel) {
    if (bytes == 1)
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

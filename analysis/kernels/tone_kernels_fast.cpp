// The tone and matching kernels built for speed: fixed sample types, loops the compiler vectorises
// (the sums of absolute differences become packed SAD instructions), and for 8-bit histograms
// four interleaved tables so that runs of equal samples do not wait on one counter.
#include <algorithm>
#include <cstring>

#include "sample_access.h"
#include "tone_kernels.h"

#ifdef QX_KERNEL_CLONES
#define QX_KERNEL __attribute__((target_clones("avx2", "default")))
#else
#define QX_KERNEL
#endif
#define QX_BODY inline __attribute__((always_inline))

namespace qx::analysis::fast {
namespace {

QX_BODY void byteHistogram(const uint8_t* data, ptrdiff_t stride, int width, int height, uint32_t mask, uint32_t* hist) {
    uint32_t part[4][256] = {};
    for (int y = 0; y < height; ++y) {
        const uint8_t* r = data + y * stride;
        int x = 0;
        for (; x + 4 <= width; x += 4) {
            ++part[0][r[x] & mask];
            ++part[1][r[x + 1] & mask];
            ++part[2][r[x + 2] & mask];
            ++part[3][r[x + 3] & mask];
        }
        for (; x < width; ++x) ++part[0][r[x] & mask];
    }
    for (uint32_t v = 0; v <= mask; ++v) hist[v] += part[0][v] + part[1][v] + part[2][v] + part[3][v];
}

QX_BODY void wordHistogram(const uint8_t* data, ptrdiff_t stride, int width, int height, uint32_t mask, uint32_t* hist) {
    for (int y = 0; y < height; ++y) {
        const uint8_t* r = data + y * stride;
        for (int x = 0; x < width; ++x) ++hist[loadSample<uint16_t>(r, x) & mask];
    }
}

template <class In, class Out>
QX_BODY void lookup(const uint8_t* in, uint8_t* out, int count, uint32_t mask, const uint16_t* lut) {
    for (int i = 0; i < count; ++i) storeSample<Out>(out, i, static_cast<Out>(lut[loadSample<In>(in, i) & mask]));
}

template <class T> QX_BODY void offset(const uint8_t* in, uint8_t* out, int count, int32_t delta, int32_t maxValue) {
    for (int i = 0; i < count; ++i) {
        const int32_t v = static_cast<int32_t>(loadSample<T>(in, i) & maxValue) + delta;
        storeSample<T>(out, i, static_cast<T>(std::min(std::max(v, 0), maxValue)));
    }
}

// 8-bit sums fit 16-bit lanes (-1020 .. 1275).
template <class T, class Acc>
QX_BODY void sharpen(const uint8_t* __restrict a, const uint8_t* __restrict r, const uint8_t* __restrict b,
                    uint8_t* __restrict out, int width, int32_t maxValue) {
    auto at = [](const uint8_t* row, int i) { return static_cast<Acc>(loadSample<T>(row, i)); };
    const Acc top = static_cast<Acc>(maxValue);
    for (int x = 1; x < width - 1; ++x) {
        const Acc v = static_cast<Acc>(5 * at(r, x) - at(a, x) - at(b, x) - at(r, x - 1) - at(r, x + 1));
        const Acc low = v < 0 ? Acc{0} : v;
        storeSample<T>(out, x, static_cast<T>(low < top ? low : top));
    }
}

}  // namespace

QX_KERNEL void histogram(const uint8_t* data, ptrdiff_t stride, int width, int height, int bytes, uint32_t mask,
                         uint32_t* hist) {
    if (bytes == 1)
        byteHistogram(data, stride, width, height, mask, hist);
    else
        wordHistogram(data, stride, width, height, mask, hist);
}

QX_KERNEL void lookupRow(const uint8_t* in, int inBytes, uint8_t* out, int outBytes, int count, uint32_t mask,
                         const uint16_t* lut) {
    if (inBytes == 1 && outBytes == 1)
        lookup<uint8_t, uint8_t>(in, out, count, mask, lut);
    else if (inBytes == 1)
        lookup<uint8_t, uint16_t>(in, out, count, mask, lut);
    else if (outBytes == 1)
        lookup<uint16_t, uint8_t>(in, out, count, mask, lut);
    else
        lookup<uint16_t, uint16_t>(in, out, count, mask, lut);
}

QX_KERNEL void offsetRow(const uint8_t* in, uint8_t* out, int count, int bytes, int32_t delta, int32_t maxValue) {
    if (bytes == 1)
        offset<uint8_t>(in, out, count, delta, maxValue);
    else
        offset<uint16_t>(in, out, count, delta, maxValue);
}

QX_KERNEL void sharpenRow(const uint8_t* above, const uint8_t* row, const uint8_t* below, uint8_t* out, int width,
                          int bytes, int32_t maxValue) {
    if (bytes == 1)
        sharpen<uint8_t, int16_t>(above, row, below, out, width, maxValue);
    else
        sharpen<uint16_t, int32_t>(above, row, below, out, width, maxValue);
}

QX_KERNEL uint32_t sadRow(const uint8_t* a, const uint8_t* b, int count) {
    const uint8_t* __restrict p = a;
    const uint8_t* __restrict q = b;
    uint32_t sum = 0;
    for (int i = 0; i < count; ++i) sum += static_cast<uint32_t>(p[i] > q[i] ? p[i] - q[i] : q[i] - p[i]);
    return sum;
}

QX_KERNEL uint32_t countEqual(const uint8_t* a, ptrdiff_t aStride, const uint8_t* b, ptrdiff_t bStride, int width,
                              int height) {
    uint32_t n = 0;
    for (int j = 0; j < height; ++j) {
        const uint8_t* __restrict p = a + j * aStride;
        const uint8_t* __restrict q = b + j * bStride;
        uint32_t row = 0;
        for (int i = 0; i < width; ++i) row += p[i] == q[i] ? 1u : 0u;
        n += row;
    }
    return n;
}

}  // namespace qx::analysis::fast

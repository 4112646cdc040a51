// The tone and matching kernels built for speed: fixed sample types, loops the compiler vectorises
// (the sums of absolute differences become packed SAD instructions), byte lanes as explicit vectors
// where the compiler would widen them, and eight bytes per load where lookups cannot vectorise.
#include <algorithm>
#include <cstring>

#include "lookup_avx2.h"
#include "sample_access.h"
#include "tone_kernels.h"
#include "qx_kernel.h"

namespace qx::analysis::fast {
namespace {

// Eight pixels per load, each byte counted in a table of its own, so that equal neighbours never
// wait on one counter.
QX_BODY void byteHistogram(const uint8_t* data, ptrdiff_t stride, int width, int height, uint32_t mask, uint32_t* hist) {
    constexpr int kTables = 8;
    uint32_t part[kTables][256] = {};
    for (int y = 0; y < height; ++y) {
        const uint8_t* r = data + y * stride;
        int x = 0;
        for (; x + kTables <= width; x += kTables) {
            uint64_t w;
            std::memcpy(&w, r + x, sizeof w);
            for (int k = 0; k < kTables; ++k) ++part[k][(w >> (8 * k)) & mask];
        }
        for (; x < width; ++x) ++part[0][r[x] & mask];
    }
    for (uint32_t v = 0; v <= mask; ++v) {
        uint32_t sum = 0;
        for (int k = 0; k < kTables; ++k) sum += part[k][v];
        hist[v] += sum;
    }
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

// Bytes to bytes eight at a time: one load and one store per eight lookups (in may be out: the
// eight are read before they are written).
QX_BODY void lookupBytes(const uint8_t* in, uint8_t* out, int count, uint32_t mask, const uint16_t* lut) {
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        uint64_t w, o = 0;
        std::memcpy(&w, in + i, sizeof w);
        for (int k = 0; k < 8; ++k) o |= uint64_t{static_cast<uint8_t>(lut[(w >> (8 * k)) & mask])} << (8 * k);
        std::memcpy(out + i, &o, sizeof o);
    }
    lookup<uint8_t, uint8_t>(in + i, out + i, count - i, mask, lut);
}

// In the sample type itself: a rise saturates by a minimum before the add, a fall by a maximum
// before the subtraction (|delta| <= maxValue keeps both inside the type).
template <class T> QX_BODY void offset(const uint8_t* in, uint8_t* out, int count, int32_t delta, int32_t maxValue) {
    const T top = static_cast<T>(maxValue);
    if (delta >= 0) {
        const T up = static_cast<T>(delta), limit = static_cast<T>(maxValue - delta);
        for (int i = 0; i < count; ++i) {
            const T v = static_cast<T>(loadSample<T>(in, i) & top);
            storeSample<T>(out, i, static_cast<T>(std::min(v, limit) + up));
        }
    } else {
        const T down = static_cast<T>(-delta);
        for (int i = 0; i < count; ++i) {
            const T v = static_cast<T>(loadSample<T>(in, i) & top);
            storeSample<T>(out, i, static_cast<T>(std::max(v, down) - down));
        }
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

#ifdef QX_AVX2_LOOKUP
bool hasAvx2() {
    static const bool has = [] {
        __builtin_cpu_init();  // may run before the library's constructors
        return __builtin_cpu_supports("avx2");
    }();
    return has;
}
#endif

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
    if (inBytes == 1 && outBytes == 1) {
#ifdef QX_AVX2_LOOKUP
        if (hasAvx2()) return avx2::lookupBytes(in, out, count, lut);  // mask is 0xFF for bytes
#endif
        lookupBytes(in, out, count, mask, lut);
    } else if (inBytes == 1) {
        lookup<uint8_t, uint16_t>(in, out, count, mask, lut);
    } else if (outBytes == 1) {
        lookup<uint16_t, uint8_t>(in, out, count, mask, lut);
    } else {
        lookup<uint16_t, uint16_t>(in, out, count, mask, lut);
    }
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

typedef uint8_t Bytes __attribute__((vector_size(32)));

// The sum of the 32 byte lanes, by pairwise adds in ever wider lanes (no shuffles).
QX_BODY uint32_t laneSum(const Bytes& counts) {
    typedef uint16_t Words __attribute__((vector_size(32)));
    typedef uint32_t Dwords __attribute__((vector_size(32)));
    typedef uint64_t Qwords __attribute__((vector_size(32)));
    const Words w = reinterpret_cast<Words>(counts);
    const Dwords d = reinterpret_cast<Dwords>((w & 0xFF) + (w >> 8));
    const Qwords q = reinterpret_cast<Qwords>((d & 0xFFFF) + (d >> 16));
    const Qwords s = (q & 0xFFFFFFFFu) + (q >> 32);
    return static_cast<uint32_t>(s[0] + s[1] + s[2] + s[3]);
}

// Four candidates at a time, 32 columns at a time down the rows: each row of b is loaded once for
// the four; equal bytes are counted in byte lanes (at most 255 rows before they are summed); the
// columns past the last whole 32 one by one.
QX_BODY void countFour(const uint8_t* a, ptrdiff_t aStride, const uint8_t* b, ptrdiff_t bStride, int width, int height,
                       uint32_t* counts) {
    constexpr int kLanes = 32, kRowsPerSum = 255;
    uint32_t n[4] = {};
    int x = 0;
    for (; x + kLanes <= width; x += kLanes)
        for (int j0 = 0; j0 < height; j0 += kRowsPerSum) {
            const int j1 = std::min(height, j0 + kRowsPerSum);
            Bytes c0 = {}, c1 = {}, c2 = {}, c3 = {};
            for (int j = j0; j < j1; ++j) {
                const uint8_t* p = a + j * aStride + x;
                Bytes v, u0, u1, u2, u3;
                std::memcpy(&v, b + j * bStride + x, sizeof v);
                std::memcpy(&u0, p, sizeof u0);
                std::memcpy(&u1, p + 1, sizeof u1);
                std::memcpy(&u2, p + 2, sizeof u2);
                std::memcpy(&u3, p + 3, sizeof u3);
                c0 -= reinterpret_cast<Bytes>(u0 == v);  // equal lanes are all ones: minus -1
                c1 -= reinterpret_cast<Bytes>(u1 == v);
                c2 -= reinterpret_cast<Bytes>(u2 == v);
                c3 -= reinterpret_cast<Bytes>(u3 == v);
            }
            n[0] += laneSum(c0), n[1] += laneSum(c1), n[2] += laneSum(c2), n[3] += laneSum(c3);
        }
    for (int j = 0; j < height && x < width; ++j) {
        const uint8_t* p = a + j * aStride;
        const uint8_t* q = b + j * bStride;
        for (int k = 0; k < 4; ++k)
            for (int i = x; i < width; ++i) n[k] += p[k + i] == q[i] ? 1u : 0u;
    }
    for (int k = 0; k < 4; ++k) counts[k] = n[k];
}

QX_KERNEL void countEqual(const uint8_t* a, ptrdiff_t aStride, const uint8_t* b, ptrdiff_t bStride, int width,
                          int height, int candidates, uint32_t* counts) {
    int k = 0;
    for (; k + 4 <= candidates; k += 4) countFour(a + k, aStride, b, bStride, width, height, counts + k);
    if (k == candidates) return;
    // The last one to three: computed as four ending at the last candidate when there is room
    // to the left, else one by one.
    if (candidates >= 4) {
        uint32_t last[4];
        countFour(a + candidates - 4, aStride, b, bStride, width, height, last);
        for (; k < candidates; ++k) counts[k] = last[k - (candidates - 4)];
        return;
    }
    for (; k < candidates; ++k) {
        uint32_t n = 0;
        for (int j = 0; j < height; ++j)
            for (int i = 0; i < width; ++i) n += a[j * aStride + k + i] == b[j * bStride + i] ? 1u : 0u;
        counts[k] = n;
    }
}

}  // namespace qx::analysis::fast

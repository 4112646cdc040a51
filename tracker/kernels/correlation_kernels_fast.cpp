// Sliding dot products built for speed: outputs are taken eight at a time in one vector register
// that stays there over every tap, so each output still adds its products in row and tap order.
// Four blocks are summed side by side; a count that is not a multiple of eight ends with a block
// that overlaps the one before.
#include <cstring>

#include "correlation_kernels.h"
#include "qx_kernel.h"

namespace qx::tracker::fast {

QX_KERNEL void correlateRows(const float* picture, size_t stride, const float* taps, int tapWidth, int tapRows,
                             int count, float* acc) {
    constexpr int kLanes = 8;
    constexpr int kGroup = 4;  // blocks summed side by side, so their additions overlap in time
    typedef float Lanes __attribute__((vector_size(kLanes * sizeof(float))));
    // Unaligned loads and stores of eight floats (a plain copy the compiler turns into one move).
#define QX_LOAD(to, from) std::memcpy(&(to), (from), sizeof(Lanes))
    if (count < kLanes) {
        for (int k = 0; k < count; ++k) {
            float sum = acc[k];
            for (int v = 0; v < tapRows; ++v)
                for (int u = 0; u < tapWidth; ++u)
                    sum += taps[static_cast<size_t>(v) * tapWidth + u] * picture[v * stride + k + u];
            acc[k] = sum;
        }
        return;
    }
    // Block starts: every eighth output, the last one ending at count (it may overlap the one
    // before; it starts from the values acc held on entry, so what it computes again comes out the
    // same).
    const int blocks = (count + kLanes - 1) / kLanes;
    auto startOf = [&](int b) { return b == blocks - 1 ? count - kLanes : b * kLanes; };
    Lanes lastStart;
    QX_LOAD(lastStart, acc + count - kLanes);
    for (int first = 0; first < blocks; first += kGroup) {
        const int n = first + kGroup <= blocks ? kGroup : blocks - first;
        Lanes sum[kGroup];
        for (int g = 0; g < n; ++g) {
            Lanes start = lastStart;
            if (first + g != blocks - 1) QX_LOAD(start, acc + startOf(first + g));
            sum[g] = start;
        }
        for (int v = 0; v < tapRows; ++v) {
            const float* row = picture + v * stride;
            const float* t = taps + static_cast<size_t>(v) * tapWidth;
            for (int u = 0; u < tapWidth; ++u)
                for (int g = 0; g < n; ++g) {
                    Lanes values;
                    QX_LOAD(values, row + startOf(first + g) + u);
                    sum[g] += t[u] * values;
                }
        }
        for (int g = 0; g < n; ++g) {
            const Lanes done = sum[g];
            std::memcpy(acc + startOf(first + g), &done, sizeof done);
        }
    }
#undef QX_LOAD
}

}  // namespace qx::tracker::fast

// Sliding dot products built for speed: outputs are taken eight at a time in one vector register
// that stays there over every tap, so each output still adds its products in row and tap order.
#include <cstring>

#include "correlation_kernels.h"

#ifdef QX_KERNEL_CLONES
#define QX_KERNEL __attribute__((target_clones("avx2", "default")))
#else
#define QX_KERNEL
#endif

namespace qx::tracker::fast {

QX_KERNEL void correlateRows(const float* picture, size_t stride, const float* taps, int tapWidth, int tapRows,
                             int count, float* acc) {
    constexpr int kLanes = 8;
    typedef float Lanes __attribute__((vector_size(kLanes * sizeof(float))));
    int k = 0;
    for (; k + kLanes <= count; k += kLanes) {
        Lanes sum;
        std::memcpy(&sum, acc + k, sizeof sum);
        for (int v = 0; v < tapRows; ++v) {
            const float* row = picture + v * stride + k;
            const float* t = taps + static_cast<size_t>(v) * tapWidth;
            for (int u = 0; u < tapWidth; ++u) {
                Lanes values;
                std::memcpy(&values, row + u, sizeof values);
                sum += t[u] * values;
            }
        }
        std::memcpy(acc + k, &sum, sizeof sum);
    }
    for (; k < count; ++k) {
        float sum = acc[k];
        for (int v = 0; v < tapRows; ++v)
            for (int u = 0; u < tapWidth; ++u) sum += taps[static_cast<size_t>(v) * tapWidth + u] * picture[v * stride + k + u];
        acc[k] = sum;
    }
}

}  // namespace qx::tracker::fast

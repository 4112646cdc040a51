// Sliding dot products built for speed: the loop over outputs is the vectorised one, so each
// output still adds its products in tap order.
#include "correlation_kernels.h"

#ifdef QX_KERNEL_CLONES
#define QX_KERNEL __attribute__((target_clones("avx2", "default")))
#else
#define QX_KERNEL
#endif

namespace qx::tracker::fast {

QX_KERNEL void correlateRow(const float* row, const float* taps, int tapCount, int count, float* acc) {
    float* __restrict a = acc;
    for (int u = 0; u < tapCount; ++u) {
        const float t = taps[u];
        const float* __restrict r = row + u;
        for (int k = 0; k < count; ++k) a[k] += t * r[k];
    }
}

}  // namespace qx::tracker::fast

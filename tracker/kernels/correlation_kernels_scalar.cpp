// Sliding dot products as plain per-output sums, the reference for the fast build.
#include "correlation_kernels.h"

namespace qx::tracker::scalar {

void correlateRows(const float* picture, size_t stride, const float* taps, int tapWidth, int tapRows, int count,
                   float* acc) {
    for (int k = 0; k < count; ++k) {
        float sum = acc[k];
        for (int v = 0; v < tapRows; ++v)
            for (int u = 0; u < tapWidth; ++u) sum += taps[static_cast<size_t>(v) * tapWidth + u] * picture[v * stride + k + u];
        acc[k] = sum;
    }
}

}  // namespace qx::tracker::scalar

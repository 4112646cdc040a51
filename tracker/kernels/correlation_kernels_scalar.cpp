// Sliding dot products as plain per-output sums, the reference for the fast build.
#include "correlation_kernels.h"

namespace qx::tracker::scalar {

void correlateRow(const float* row, const float* taps, int tapCount, int count, float* acc) {
    for (int k = 0; k < count; ++k) {
        float sum = acc[k];
        for (int u = 0; u < tapCount; ++u) sum += taps[u] * row[k + u];
        acc[k] = sum;
    }
}

}  // namespace qx::tracker::scalar

// Sliding dot products of the appearance tracker. `fast` is built for speed, `scalar` is the plain
// statement of the same result (the reference of the tests). Each output element receives its
// products in the same order in both forms, so they agree exactly. No state: any thread may call.
#pragma once

namespace qx::tracker {

#define QX_CORRELATION_KERNELS                                                                      \
    /* acc[k] += taps[0] * row[k] + taps[1] * row[k + 1] + ... for k < count, adding the products  \
       in tap order; row holds count + tapCount - 1 values. */                                      \
    void correlateRow(const float* row, const float* taps, int tapCount, int count, float* acc);

namespace fast {
QX_CORRELATION_KERNELS
}
namespace scalar {
QX_CORRELATION_KERNELS
}

#undef QX_CORRELATION_KERNELS

}  // namespace qx::tracker

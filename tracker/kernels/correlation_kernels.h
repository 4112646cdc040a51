// Sliding dot products of the appearance tracker. `fast` is built for speed, `scalar` is the plain
// statement of the same result (the reference of the tests). Each output element receives its
// products in the same order in both forms, so they agree exactly. No state: any thread may call.
#pragma once

#include <cstddef>

namespace qx::tracker {

#define QX_CORRELATION_KERNELS                                                                      \
    /* acc[k] += sum over rows v and taps u of taps[v * tapWidth + u] * picture[v * stride + k + u] \
       for k < count, adding the products row by row and tap by tap; each picture row holds at     \
       least count + tapWidth - 1 values. */                                                        \
    void correlateRows(const float* picture, size_t stride, const float* taps, int tapWidth, int tapRows, int count, \
                       float* acc);

namespace fast {
QX_CORRELATION_KERNELS
}
namespace scalar {
QX_CORRELATION_KERNELS
}

#undef QX_CORRELATION_KERNELS

}  // namespace qx::tracker

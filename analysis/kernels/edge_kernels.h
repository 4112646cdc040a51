// Row kernels of the edge operators, in the same two forms as the filter kernels: `fast` for
// speed, `scalar` the plain definition the tests hold it to. Rows are byte pointers of samples of
// `bytes` (1, or 2 for little-endian words read without alignment). No state: any thread may call
// them.
#pragma once

#include <cstdint>

namespace qx::analysis {

enum class GradientOperator { sobel, prewitt, roberts };

#define QX_EDGE_KERNELS                                                                            \
    /* out[x] for 1 <= x <= width - 2 (width >= 3): |gx| + |gy| of the operator's two 3x3 kernels  \
       over the rows, clamped to 0 .. maxValue, stored as samples of `bytes`. */                   \
    void gradientRow(GradientOperator op, const uint8_t* above, const uint8_t* row,                \
                     const uint8_t* below, uint8_t* out, int width, int bytes, int32_t maxValue);  \
    /* For 1 <= x <= width - 2 (width >= 3): the Sobel sums gx[x], gy[x] and mag[x] = |gx| + |gy|; \
       index 0 and width - 1 become 0. */                                                          \
    void sobelRow(const uint8_t* above, const uint8_t* row, const uint8_t* below, int32_t* gx,     \
                  int32_t* gy, int32_t* mag, int width, int bytes);                                \
    /* out[x] for 1 <= x <= width - 2: 0 unless mag[x] > low and mag[x] is not smaller than its    \
       two neighbours across the gradient direction; then 255 above high, else 100. */            \
    void suppressRow(const int32_t* magAbove, const int32_t* mag, const int32_t* magBelow,         \
                     const int32_t* gx, const int32_t* gy, uint8_t* out, int width, int32_t high,  \
                     int32_t low);                                                                 \
    /* row[i] stays 255 and everything else becomes 0, for i < count. */                           \
    void keepStrong(uint8_t* row, int count);

namespace fast {
QX_EDGE_KERNELS
}
namespace scalar {
QX_EDGE_KERNELS
}

#undef QX_EDGE_KERNELS

// Bytes written by suppressRow.
constexpr uint8_t kEdgeStrong = 255;
constexpr uint8_t kEdgeWeak = 100;

}  // namespace qx::analysis

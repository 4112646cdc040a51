// The edge kernels built for speed: the operators in their separable forms over fixed sample types
// (8-bit gradients in 16-bit lanes, where their sums fit), and the suppression without a division
// or a branch, so that the compiler vectorises every loop.
#include <algorithm>
#include <cstdlib>
#include <type_traits>

#include "edge_kernels.h"
#include "sample_access.h"
#include "qx_kernel.h"

namespace qx::analysis::fast {
namespace {

// Sobel (centre weight 2) and Prewitt (1): gx from the column differences, gy from the row sums.
// Acc holds |gx| + |gy| of the sample type: 16 bits for bytes (at most 2040), 32 for words.
template <class T, class Acc, int Centre>
QX_BODY void separable(const uint8_t* __restrict a, const uint8_t* __restrict r, const uint8_t* __restrict b,
                      uint8_t* __restrict out, int width, int32_t maxValue) {
    auto at = [](const uint8_t* row, int i) { return static_cast<Acc>(loadSample<T>(row, i)); };
    const Acc top = static_cast<Acc>(maxValue);
    for (int x = 1; x < width - 1; ++x) {
        const Acc gx = static_cast<Acc>((at(a, x + 1) - at(a, x - 1)) + Centre * (at(r, x + 1) - at(r, x - 1)) +
                                        (at(b, x + 1) - at(b, x - 1)));
        const Acc gy = static_cast<Acc>((at(b, x - 1) + Centre * at(b, x) + at(b, x + 1)) -
                                        (at(a, x - 1) + Centre * at(a, x) + at(a, x + 1)));
        const Acc ax = static_cast<Acc>(gx < 0 ? -gx : gx), ay = static_cast<Acc>(gy < 0 ? -gy : gy);
        const Acc m = static_cast<Acc>(ax + ay);
        storeSample<T>(out, x, static_cast<T>(m < top ? m : top));
    }
}

// Roberts: the centre against its upper-right (gx) and upper-left (gy) neighbours.
template <class T, class Acc>
QX_BODY void roberts(const uint8_t* __restrict a, const uint8_t* __restrict r, uint8_t* __restrict out, int width,
                    int32_t maxValue) {
    auto at = [](const uint8_t* row, int i) { return static_cast<Acc>(loadSample<T>(row, i)); };
    const Acc top = static_cast<Acc>(maxValue);
    for (int x = 1; x < width - 1; ++x) {
        const Acc gx = static_cast<Acc>(at(r, x) - at(a, x + 1));
        const Acc gy = static_cast<Acc>(at(r, x) - at(a, x - 1));
        const Acc m = static_cast<Acc>((gx < 0 ? -gx : gx) + (gy < 0 ? -gy : gy));
        storeSample<T>(out, x, static_cast<T>(m < top ? m : top));
    }
}

template <class T>
QX_BODY void gradient(GradientOperator op, const uint8_t* a, const uint8_t* r, const uint8_t* b, uint8_t* out,
                     int width, int32_t maxValue) {
    using Acc = std::conditional_t<sizeof(T) == 1, int16_t, int32_t>;
    switch (op) {
        case GradientOperator::sobel: separable<T, Acc, 2>(a, r, b, out, width, maxValue); break;
        case GradientOperator::prewitt: separable<T, Acc, 1>(a, r, b, out, width, maxValue); break;
        case GradientOperator::roberts: roberts<T, Acc>(a, r, out, width, maxValue); break;
    }
}

template <class T>
QX_BODY void sobel(const uint8_t* __restrict a, const uint8_t* __restrict r, const uint8_t* __restrict b,
                  int32_t* __restrict gx, int32_t* __restrict gy, int32_t* __restrict mag, int width) {
    auto at = [](const uint8_t* row, int i) { return static_cast<int32_t>(loadSample<T>(row, i)); };
    for (int x = 1; x < width - 1; ++x) {
        const int32_t sx = (at(a, x + 1) - at(a, x - 1)) + 2 * (at(r, x + 1) - at(r, x - 1)) + (at(b, x + 1) - at(b, x - 1));
        const int32_t sy = (at(b, x - 1) + 2 * at(b, x) + at(b, x + 1)) - (at(a, x - 1) + 2 * at(a, x) + at(a, x + 1));
        gx[x] = sx;
        gy[x] = sy;
        mag[x] = std::abs(sx) + std::abs(sy);
    }
    gx[0] = gy[0] = mag[0] = 0;
    gx[width - 1] = gy[width - 1] = mag[width - 1] = 0;
}

}  // namespace

QX_KERNEL void gradientRow(GradientOperator op, const uint8_t* above, const uint8_t* row, const uint8_t* below,
                           uint8_t* out, int width, int bytes, int32_t maxValue) {
    if (bytes == 1)
        gradient<uint8_t>(op, above, row, below, out, width, maxValue);
    else
        gradient<uint16_t>(op, above, row, below, out, width, maxValue);
}

QX_KERNEL void sobelRow(const uint8_t* above, const uint8_t* row, const uint8_t* below, int32_t* gx, int32_t* gy,
                        int32_t* mag, int width, int bytes) {
    if (bytes == 1)
        sobel<uint8_t>(above, row, below, gx, gy, mag, width);
    else
        sobel<uint16_t>(above, row, below, gx, gy, mag, width);
}

// The slope bands compared without dividing: |trunc(gy * 1024 / gx)| < 424 exactly when
// |gy| * 1024 < 424 |gx|, and likewise for 2472; a zero gx falls in the vertical band. Products
// stay in 32 bits for Sobel sums of 16-bit samples (|g| <= 262140).
QX_KERNEL void suppressRow(const int32_t* magAbove, const int32_t* mag, const int32_t* magBelow, const int32_t* gx,
                           const int32_t* gy, uint8_t* out, int width, int32_t high, int32_t low) {
    const int32_t* __restrict up = magAbove;
    const int32_t* __restrict mid = mag;
    const int32_t* __restrict down = magBelow;
    const int32_t* __restrict sx = gx;
    const int32_t* __restrict sy = gy;
    uint8_t* __restrict o = out;
    for (int x = 1; x < width - 1; ++x) {
        const int32_t ax = sx[x] < 0 ? -sx[x] : sx[x];
        const int32_t ay = sy[x] < 0 ? -sy[x] : sy[x];
        const bool horizontal = ay * 1024 < 424 * ax;
        const bool vertical = ay * 1024 >= 2472 * ax;
        const bool falling = (sx[x] ^ sy[x]) >= 0;
        const int32_t n1 = horizontal ? mid[x - 1] : vertical ? down[x] : falling ? down[x + 1] : down[x - 1];
        const int32_t n2 = horizontal ? mid[x + 1] : vertical ? up[x] : falling ? up[x - 1] : up[x + 1];
        const int32_t m = mid[x];
        const bool keep = (m > low) & (m >= n1) & (m >= n2);
        o[x] = keep ? (m > high ? kEdgeStrong : kEdgeWeak) : 0;
    }
}

QX_KERNEL void keepStrong(uint8_t* row, int count) {
    uint8_t* __restrict r = row;
    for (int i = 0; i < count; ++i) r[i] = r[i] == kEdgeStrong ? kEdgeStrong : 0;
}

}  // namespace qx::analysis::fast

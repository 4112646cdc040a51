// The edge kernels as plain per-pixel definitions: the kernel tables applied term by term and the
// direction found by the integer slope, the reference for the fast builds.
#include <algorithm>
#include <cstdlib>

#include "edge_kernels.h"
#include "sample_access.h"

namespace qx::analysis::scalar {
namespace {

// Each table holds nine weights in row-major order, top row first, so entry r * 3 + c belongs to
// row r and column c of the neighbourhood. The sums helper applies a pair at one pixel;
// gradientRow turns the result into a clamped sample, while sobelRow keeps the signed sums that
// suppressRow later needs for the direction.
struct KernelPair {
    int x[9], y[9];
};
constexpr KernelPair kSobel{{-1, 0, 1, -2, 0, 2, -1, 0, 1}, {-1, -2, -1, 0, 0, 0, 1, 2, 1}};
constexpr KernelPair kPrewitt{{-1, 0, 1, -1, 0, 1, -1, 0, 1}, {-1, -1, -1, 0, 0, 0, 1, 1, 1}};
constexpr KernelPair kRoberts{{0, 0, -1, 0, 1, 0, 0, 0, 0}, {-1, 0, 0, 0, 1, 0, 0, 0, 0}};

const KernelPair& kernelsOf(GradientOperator op) {
    return op == GradientOperator::sobel ? kSobel : op == GradientOperator::prewitt ? kPrewitt : kRoberts;
}

// Reads columns x - 1 to x + 1 of all three rows, even where the weight is 0, so x must be an
// interior column and every row readable.
void sums(const KernelPair& k, const uint8_t* const rows[3], int x, int bytes, int32_t& gx, int32_t& gy) {
    gx = gy = 0;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            const auto p = static_cast<int32_t>(sampleAt(rows[r], x + c - 1, bytes));
            gx += k.x[r * 3 + c] * p;
            gy += k.y[r * 3 + c] * p;
        }
}

}  // namespace

void gradientRow(GradientOperator op, const uint8_t* above, const uint8_t* row, const uint8_t* below, uint8_t* out,
                 int width, int bytes, int32_t maxValue) {
    const uint8_t* rows[3] = {above, row, below};
    for (int x = 1; x < width - 1; ++x) {
        int32_t gx, gy;
        sums(kernelsOf(op), rows, x, bytes, gx, gy);
        // Clamped only after adding: an 8-bit step from 0 to 255 between columns gives Sobel gx =
        // 1020, gy = 0, stored as 255.
        const int32_t m = std::min(std::abs(gx) + std::abs(gy), maxValue);
        if (bytes == 1)
            out[x] = static_cast<uint8_t>(m);
        else
            storeSample<uint16_t>(out, x, static_cast<uint16_t>(m));
    }
}

void sobelRow(const uint8_t* above, const uint8_t* row, const uint8_t* below, int32_t* gx, int32_t* gy, int32_t* mag,
              int width, int bytes) {
    const uint8_t* rows[3] = {above, row, below};
    // suppressRow reads neighbours at x - 1 and x + 1, so the end columns need defined values.
    gx[0] = gy[0] = mag[0] = 0;
    gx[width - 1] = gy[width - 1] = mag[width - 1] = 0;
    for (int x = 1; x < width - 1; ++x) {
        sums(kSobel, rows, x, bytes, gx[x], gy[x]);
        mag[x] = std::abs(gx[x]) + std::abs(gy[x]);
    }
}

void suppressRow(const int32_t* magAbove, const int32_t* mag, const int32_t* magBelow, const int32_t* gx,
                 const int32_t* gy, uint8_t* out, int width, int32_t high, int32_t low) {
    constexpr int64_t kTan22 = 424, kTan67 = 2472;  // tan 22.5 and 67.5 degrees, times 1024
    for (int x = 1; x < width - 1; ++x) {
        const int32_t m = mag[x];
        out[x] = 0;
        if (m <= low) continue;
        int32_t n1, n2;
        // A zero gx takes the vertical band instead of dividing. For gx = 100, gy = 50, r is 512,
        // between the two limits and positive, so the pixel is compared along the falling
        // diagonal.
        const int64_t r = gx[x] == 0 ? kTan67 : static_cast<int64_t>(gy[x]) * 1024 / gx[x];
        if (std::abs(r) < kTan22) {
            n1 = mag[x - 1], n2 = mag[x + 1];
        } else if (std::abs(r) >= kTan67) {
            n1 = magBelow[x], n2 = magAbove[x];
        } else if (r > 0) {
            n1 = magBelow[x + 1], n2 = magAbove[x - 1];
        } else {
            n1 = magBelow[x - 1], n2 = magAbove[x + 1];
        }
        // Ties survive, so two equal neighbouring maxima are both kept.
        if (m < n1 || m < n2) continue;
        out[x] = m > high ? kEdgeStrong : kEdgeWeak;
    }
}

// Candidates still at 100 are erased, so those joined to an edge must already have been raised to
// 255.
void keepStrong(uint8_t* row, int count) {
    for (int i = 0; i < count; ++i)
        if (row[i] != kEdgeStrong) row[i] = 0;
}

}  // namespace qx::analysis::scalar

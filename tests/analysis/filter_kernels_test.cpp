// The fast filter kernels against their scalar twins, over widths around the vector steps and
// edge-biased samples (0, 1, the largest and its neighbour).
#include "kernels/filter_kernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace qx::analysis {
namespace {

// Runs the fast row kernels and their scalar twins on identical random rows and requires identical
// results, floats included. Rows makes the input, output() makes guarded destination buffers, and
// KernelTwins supplies width, depth and a seed computed from both, so a failing case repeats with
// the same samples. The byte blur is also held against two separate passes of scalar::gauss7. A
// last test outside the parameter table sweeps uniform rows over many sigmas.
const int kWidths[] = {1, 2, 3, 15, 16, 17, 31, 33, 64, 65, 1921};

struct Rows {
    int width, bytes;
    std::vector<std::vector<uint8_t>> rows;  // each with one spare byte in front (odd addresses)

    Rows(int width, int bytes, int count, uint32_t limit, std::mt19937& rng) : width(width), bytes(bytes) {
        // The pick of 0 to 7 sends half of the samples to the four edge values and leaves the rest
        // uniform. limit must be at least 2, or limit - 2 wraps around.
        std::uniform_int_distribution<uint32_t> any(0, limit - 1), pick(0, 7);
        for (int r = 0; r < count; ++r) {
            std::vector<uint8_t> row(static_cast<size_t>(width) * bytes + 1);
            for (int x = 0; x < width; ++x) {
                uint32_t v = any(rng);
                switch (pick(rng)) {
                    case 0: v = 0; break;
                    case 1: v = 1; break;
                    case 2: v = limit - 1; break;
                    case 3: v = limit - 2; break;
                    default: break;
                }
                // Copies the low bytes of v, which relies on a little-endian machine; with 3 bytes
                // per pixel the unused top byte is dropped.
                std::memcpy(row.data() + 1 + x * bytes, &v, bytes);
            }
            rows.push_back(std::move(row));
        }
    }
    const uint8_t* operator[](int r) const { return rows[r].data() + 1; }
};

// Kernels get data() + 1, so byte 0 keeps its 0x5A unless a kernel writes in front of the row.
// Comparing whole vectors shows when one twin does that, or skips a pixel the other writes.
std::vector<uint8_t> output(int width, int bytes) { return std::vector<uint8_t>(static_cast<size_t>(width) * bytes + 1, 0x5A); }

struct Depth {
    int bytes;
    uint32_t limit;  // samples below this
};
const Depth kDepths[] = {{1, 256}, {2, 1u << 12}, {2, 1u << 16}};

class KernelTwins : public ::testing::TestWithParam<std::tuple<int, Depth>> {
protected:
    int width() const { return std::get<0>(GetParam()); }
    Depth depth() const { return std::get<1>(GetParam()); }
    unsigned seed() const { return static_cast<unsigned>(width() * 17 + depth().limit); }
};

// Converts with both twins, expects exact float equality and returns the fast result, so that both
// convolutions start from the same floats.
std::vector<float> floatsOf(const uint8_t* row, int width, int bytes) {
    std::vector<float> f(width), g(width);
    fast::samplesToFloats(row, f.data(), width, bytes);
    scalar::samplesToFloats(row, g.data(), width, bytes);
    EXPECT_EQ(f, g);
    return f;
}

TEST_P(KernelTwins, Convolution) {
    std::mt19937 rng(seed());
    SCOPED_TRACE("seed " + std::to_string(seed()));
    const Rows in(width(), depth().bytes, 3, depth().limit, rng);
    // Eight weights of -1 and one of 9.7 add up to 1.7, so scaling by 1 / 1.7 makes the first
    // kernel sum to about 1. The second mixes signs and fractions such as 1/7 that have no exact
    // float, so a difference in rounding can show.
    const float f = 1.0f / 1.7f;
    const Conv3x3Kernel kernels[] = {
        {{-f, -f, -f, -f, 9.7f * f, -f, -f, -f, -f}, static_cast<int32_t>(depth().limit - 1)},
        {{0.25f, -0.5f, 1.5f, 2.0f, -3.0f, 0.125f, 1.0f / 9, 1.0f / 7, 0.3f}, static_cast<int32_t>(depth().limit - 1)},
    };
    std::vector<float> rows[3];
    for (int r = 0; r < 3; ++r) rows[r] = floatsOf(in[r], width(), depth().bytes);
    // Widths 1 and 2 have no room for a 3x3 window, but the conversion above has already been
    // checked for them.
    if (width() < 3) return;
    for (const Conv3x3Kernel& k : kernels) {
        auto a = output(width(), depth().bytes), b = a;
        fast::conv3x3Row(rows[0].data(), rows[1].data(), rows[2].data(), a.data() + 1, width(), depth().bytes, k);
        scalar::conv3x3Row(rows[0].data(), rows[1].data(), rows[2].data(), b.data() + 1, width(), depth().bytes, k);
        EXPECT_EQ(a, b);
    }
}

// The tiny sigmas push the arithmetic to its limits: the square of 1e-200 is below the smallest
// double and becomes 0.
const double kSigmas[] = {1.0, 0.3, 0.7, 1.9, 6.0, 1e-4, 1e-7, 1e-200};

TEST_P(KernelTwins, Gaussian) {
    std::mt19937 rng(seed());
    SCOPED_TRACE("seed " + std::to_string(seed()));
    const Rows in(width(), depth().bytes, 7, depth().limit, rng);
    const uint8_t* taps[7];
    for (int k = 0; k < 7; ++k) taps[k] = in[k];
    for (double sigma : kSigmas) {
        const Gauss7Kernel kernel = makeGauss7Kernel(sigma, depth().bytes == 1 ? 8 : 16);
        auto a = output(width(), depth().bytes), b = a;
        fast::gauss7(taps, a.data() + 1, width(), depth().bytes, kernel);
        scalar::gauss7(taps, b.data() + 1, width(), depth().bytes, kernel);
        EXPECT_EQ(a, b) << "sigma " << sigma;
    }
}

// The blur of 8-bit rows (float sums checked against their error bound) for one to four output
// rows at once, against the scalar sums of the same samples and the two passes of double sums.
TEST_P(KernelTwins, GaussianOnBytes) {
    if (depth().bytes != 1) return;
    std::mt19937 rng(seed());
    // Output row r needs input rows r to r + 6, so four output rows need 4 + 6 = 10.
    const Rows in(width(), 1, 10, 256, rng);
    const uint8_t* rows[10];
    for (int k = 0; k < 10; ++k) rows[k] = in[k];
    for (double sigma : kSigmas)
        for (int count = 1; count <= 4; ++count) {
            SCOPED_TRACE("sigma " + std::to_string(sigma) + ", " + std::to_string(count) + " rows");
            const Gauss7Kernel kernel = makeGauss7Kernel(sigma, 8);
            std::vector<std::vector<float>> fa(count, std::vector<float>(width(), -1)), fb = fa;
            std::vector<std::vector<uint8_t>> a(count, output(width(), 1)), b = a, c = a;
            float* fastBlurred[4];
            float* scalarBlurred[4];
            uint8_t* fastOut[4];
            uint8_t* scalarOut[4];
            for (int r = 0; r < count; ++r) {
                fastBlurred[r] = fa[r].data();
                scalarBlurred[r] = fb[r].data();
                fastOut[r] = a[r].data() + 1;
                scalarOut[r] = b[r].data() + 1;
            }
            fast::gauss7Bytes(rows, count, fastBlurred, fastOut, width(), kernel);
            scalar::gauss7Bytes(rows, count, scalarBlurred, scalarOut, width(), kernel);
            EXPECT_EQ(fa, fb);
            EXPECT_EQ(a, b);
            for (int r = 0; r < count; ++r) {
                auto vertical = output(width(), 1);
                // Rebuilds the expected row in two passes, starting with the vertical one, whose
                // sums become bytes before the horizontal pass reads them.
                scalar::gauss7(rows + r, vertical.data() + 1, width(), 1, kernel);
                const uint8_t* taps[7];
                // Seven pointers into the same row, one pixel apart, turn the vertical kernel into
                // a horizontal one: tap k of output x reads column x + k.
                for (int k = 0; k < 7; ++k) taps[k] = vertical.data() + 1 + k;
                // Offset 4 is the guard byte plus three margin columns, so width 15 fills columns
                // 3 to 11. The margins, and whole rows of 6 pixels or less, keep 0x5A in c, which
                // requires gauss7Bytes to leave them alone too.
                if (width() > 6) scalar::gauss7(taps, c[r].data() + 4, width() - 6, 1, kernel);
            }
            EXPECT_EQ(b, c);
        }
}

TEST_P(KernelTwins, Maximum) {
    std::mt19937 rng(seed());
    const Rows in(width(), depth().bytes, 6, depth().limit, rng);
    auto a = output(width(), depth().bytes), b = a;
    fast::maxRow6(in[0], a.data() + 1, width(), depth().bytes);
    scalar::maxRow6(in[0], b.data() + 1, width(), depth().bytes);
    EXPECT_EQ(a, b);
    for (int count = 1; count <= 6; ++count) {
        const uint8_t* rows[6];
        for (int k = 0; k < count; ++k) rows[k] = in[k];
        fast::maxRows(rows, count, a.data() + 1, width(), depth().bytes);
        scalar::maxRows(rows, count, b.data() + 1, width(), depth().bytes);
        EXPECT_EQ(a, b) << count << " rows";
    }
}

TEST_P(KernelTwins, Median) {
    std::mt19937 rng(seed());
    // Samples with bits above the depth: only the low bits count.
    const Rows in(width(), depth().bytes, 3, depth().bytes == 1 ? 256 : 1u << 16, rng);
    if (width() < 3) return;
    // For 12-bit samples the mask is 0x0FFF, so 0xFFFF takes part in the median as 0x0FFF.
    const uint32_t mask = depth().limit - 1;
    auto a = output(width(), depth().bytes), b = a;
    fast::median3x3Row(in[0], in[1], in[2], a.data() + 1, width(), depth().bytes, mask);
    scalar::median3x3Row(in[0], in[1], in[2], b.data() + 1, width(), depth().bytes, mask);
    EXPECT_EQ(a, b);
}

TEST_P(KernelTwins, Accumulate) {
    if (depth().bytes != 1) return;
    std::mt19937 rng(seed());
    const Rows in(width(), 3, 1, 1u << 24, rng);
    // Starting at 0xFFFFFF00, adding the largest byte, 255, ends at 0xFFFFFFFF: the top of the
    // range is reached without wrapping.
    std::vector<uint32_t> a(static_cast<size_t>(width()) * 3, 0xFFFFFF00u), b = a;
    fast::accumulateBytes(in[0], a.data(), a.size());
    scalar::accumulateBytes(in[0], b.data(), b.size());
    EXPECT_EQ(a, b);
}

INSTANTIATE_TEST_SUITE_P(Widths, KernelTwins, ::testing::Combine(::testing::ValuesIn(kWidths), ::testing::ValuesIn(kDepths)),
                         [](const auto& info) {
                             const Depth d = std::get<1>(info.param);
                             return "width" + std::to_string(std::get<0>(info.param)) + "_" + std::to_string(d.bytes) +
                                    "byte_below" + std::to_string(d.limit);
                         });

// Uniform rows make the weighted sums land near integers (sum of the weights times the value),
// where a float sum could truncate differently: every byte value and many sigmas, both passes.
TEST(GaussianTwins, UniformBytesAcrossSigmas) {
    constexpr int kWidth = 40;
    std::vector<uint8_t> row(kWidth);
    const uint8_t* rows[7];
    // The seven taps share one row, so a single fill makes the input uniform in both directions.
    // The vector must not be resized while these pointers are in use.
    for (int k = 0; k < 7; ++k) rows[k] = row.data();
    for (int step = 1; step <= 400; ++step) {
        const double sigma = step * 0.01;
        const Gauss7Kernel kernel = makeGauss7Kernel(sigma, 8);
        for (int v = 0; v < 256; ++v) {
            std::fill(row.begin(), row.end(), static_cast<uint8_t>(v));
            float fa[kWidth], fb[kWidth];
            // The byte outputs start at 0 because the three columns at either end are not written;
            // the floats need no start value, as the comparison expects both twins to fill the
            // full width.
            uint8_t a[kWidth] = {}, b[kWidth] = {};
            float* blurred[] = {fa, fb};
            uint8_t* out[] = {a, b};
            fast::gauss7Bytes(rows, 1, blurred, out, kWidth, kernel);
            scalar::gauss7Bytes(rows, 1, blurred + 1, out + 1, kWidth, kernel);
            ASSERT_TRUE(std::equal(fa, fa + kWidth, fb)) << "sigma " << sigma << " value " << v;  // -0 == 0
            ASSERT_EQ(0, std::memcmp(a, b, sizeof a)) << "sigma " << sigma << " value " << v;
        }
    }
}

}  // namespace
}  // namespace qx::analysis

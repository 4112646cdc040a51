// The tracker's fast loops against their scalar twins over widths around the vector steps, with
// weights at the extremes (0, 1, the largest count of a big target).
#include "kernels/profile_kernels.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace qx::tracker {
namespace {

// 15, 16 and 17 lie on either side of a step of 16, and 33 and 1921 (120 x 16 + 1) leave a single
// element over.
const int kWidths[] = {1, 2, 15, 16, 17, 33, 1921};

// Half the draws are 0 to 5000; the rest split evenly between 0, 1 and 2^30. Two neighbours of
// 2^30 already sum to 2^31, one more than an int32_t holds.
std::vector<int32_t> weights(size_t count, std::mt19937& rng) {
    std::uniform_int_distribution<int32_t> any(0, 5000), pick(0, 5);
    std::vector<int32_t> w(count);
    for (int32_t& v : w) {
        const int p = pick(rng);
        v = p == 0 ? 0 : p == 1 ? 1 : p == 2 ? (1 << 30) : any(rng);
    }
    return w;
}

class ProfileTwins : public ::testing::TestWithParam<int> {};

TEST_P(ProfileTwins, ColourUnits) {
    const int width = GetParam();
    std::mt19937 rng(static_cast<unsigned>(width));
    std::vector<uint8_t> bgr(static_cast<size_t>(width) * 3);
    for (uint8_t& b : bgr) b = static_cast<uint8_t>(rng());
    const std::vector<int32_t> unitOf = weights(kColourCount, rng);
    // -7 is not a weight, so an element that only one version writes shows as a difference.
    std::vector<int32_t> a(width, -7), b(width, -7);
    fast::colourUnits(bgr.data(), width, unitOf.data(), a.data());
    scalar::colourUnits(bgr.data(), width, unitOf.data(), b.data());
    EXPECT_EQ(a, b);
}

TEST_P(ProfileTwins, SlidingSums) {
    const int width = GetParam();
    std::mt19937 rng(static_cast<unsigned>(width) + 1);
    const std::vector<int32_t> in = weights(static_cast<size_t>(width), rng);
    for (int span : {1, 2, 7, width}) {
        // A span longer than the row has no position to slide to; width 1 runs span 1 only.
        if (span > width) continue;
        std::vector<double> a(width, -1), b(width, -1);
        fast::slidingSums(in.data(), width, span, a.data());
        scalar::slidingSums(in.data(), width, span, b.data());
        // Exact equality is fair: 1921 x 2^30 stays below 2^53, so the doubles hold whole sums
        // without rounding in any order.
        EXPECT_EQ(a, b) << "span " << span;
    }
}

TEST_P(ProfileTwins, SlidingColumnSums) {
    const int width = GetParam();
    std::mt19937 rng(static_cast<unsigned>(width) + 2);
    const int height = 9;
    // The three extra values a row are weights too, so stepping by width instead of stride changes
    // the sums.
    const size_t stride = static_cast<size_t>(width) + 3;
    const std::vector<int32_t> w = weights(stride * height, rng);
    for (int span : {1, 4, 9}) {
        // Of 9 rows, spans 1, 4 and 9 leave 9, 6 and 1 positions.
        const int outRows = height - span + 1;
        std::vector<double> a(static_cast<size_t>(width) * outRows, -1), b = a;
        fast::slidingColumnSums(w.data(), stride, width, span, outRows, a.data());
        scalar::slidingColumnSums(w.data(), stride, width, span, outRows, b.data());
        EXPECT_EQ(a, b) << "span " << span;
    }
}

TEST_P(ProfileTwins, SquaredDifferences) {
    const int width = GetParam();
    std::mt19937 rng(static_cast<unsigned>(width) + 3);
    std::vector<double> values(width), a(width, 0.5), b(width, 0.5);
    // Whole values keep each square below 2^53, so results match to the bit.
    for (double& v : values) v = static_cast<double>(rng() % 100000);
    fast::addSquaredDifferences(values.data(), 4242.0, width, a.data());
    scalar::addSquaredDifferences(values.data(), 4242.0, width, b.data());
    EXPECT_EQ(a, b);
}

INSTANTIATE_TEST_SUITE_P(Widths, ProfileTwins, ::testing::ValuesIn(kWidths));

}  // namespace
}  // namespace qx::tracker

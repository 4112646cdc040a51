// The appearance tracker's sliding dot product against its scalar twin over output counts around
// the vector step, with values at the extremes of grey levels and colour differences.
#include "kernels/correlation_kernels.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace qx::tracker {
namespace {

class CorrelationTwins : public ::testing::TestWithParam<int> {};

TEST_P(CorrelationTwins, CorrelateRows) {
    const int count = GetParam();
    const unsigned seed = static_cast<unsigned>(count);
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> any(-180.0f, 255.0f);
    std::uniform_int_distribution<int> pick(0, 4);
    auto value = [&] {
        const int p = pick(rng);
        return p == 0 ? 0.0f : p == 1 ? 255.0f : p == 2 ? -178.5f : any(rng);
    };
    struct Shape {
        int width, rows;
    };
    for (const Shape taps : {Shape{1, 1}, Shape{7, 3}, Shape{32, 32}, Shape{65, 2}}) {
        const size_t stride = static_cast<size_t>(count) + taps.width + 3;  // rows longer than needed
        std::vector<float> picture(stride * taps.rows), t(static_cast<size_t>(taps.width) * taps.rows);
        for (float& v : picture) v = value();
        for (float& v : t) v = value();
        std::vector<float> a(count);
        for (float& v : a) v = value();
        std::vector<float> b = a;
        fast::correlateRows(picture.data(), stride, t.data(), taps.width, taps.rows, count, a.data());
        scalar::correlateRows(picture.data(), stride, t.data(), taps.width, taps.rows, count, b.data());
        EXPECT_EQ(a, b) << taps.width << " x " << taps.rows << " taps, seed " << seed;
    }
}

INSTANTIATE_TEST_SUITE_P(Counts, CorrelationTwins, ::testing::Values(1, 2, 7, 8, 9, 15, 16, 17, 33, 1921));

}  // namespace
}  // namespace qx::tracker

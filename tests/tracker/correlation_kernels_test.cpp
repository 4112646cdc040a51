// The appearance tracker's sliding dot product against its scalar twin over output counts around
// the vector steps, with values at the extremes of grey levels and colour differences.
#include "kernels/correlation_kernels.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace qx::tracker {
namespace {

class CorrelationTwins : public ::testing::TestWithParam<int> {};

TEST_P(CorrelationTwins, CorrelateRow) {
    const int count = GetParam();
    std::mt19937 rng(static_cast<unsigned>(count));
    std::uniform_real_distribution<float> any(-180.0f, 255.0f);
    std::uniform_int_distribution<int> pick(0, 4);
    auto value = [&] {
        const int p = pick(rng);
        return p == 0 ? 0.0f : p == 1 ? 255.0f : p == 2 ? -178.5f : any(rng);
    };
    for (const int taps : {1, 7, 32, 65}) {
        std::vector<float> row(static_cast<size_t>(count) + taps - 1), t(taps);
        for (float& v : row) v = value();
        for (float& v : t) v = value();
        std::vector<float> a(count), b;
        for (float& v : a) v = value();
        b = a;
        fast::correlateRow(row.data(), t.data(), taps, count, a.data());
        scalar::correlateRow(row.data(), t.data(), taps, count, b.data());
        EXPECT_EQ(a, b) << taps << " taps";
    }
}

INSTANTIATE_TEST_SUITE_P(Counts, CorrelationTwins, ::testing::Values(1, 2, 7, 8, 9, 15, 16, 17, 33, 1921));

}  // namespace
}  // namespace qx::tracker

// The fast tone and matching kernels against their scalar twins, over widths around the vector
// steps, 8- and 16-bit samples with edge-biased values, on odd addresses.
#include "kernels/tone_kernels.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace qx::analysis {
namespace {

struct Depth {
    int bytes;
    uint32_t limit;
};

class ToneTwins : public ::testing::TestWithParam<std::tuple<int, Depth>> {
protected:
    int width() const { return std::get<0>(GetParam()); }
    Depth depth() const { return std::get<1>(GetParam()); }
    // Rows of `count` samples after one spare byte; a third pushed to 0, 1, the top or below it.
    std::vector<uint8_t> samples(int count, std::mt19937& rng, uint32_t limit) const {
        std::vector<uint8_t> row(static_cast<size_t>(count) * depth().bytes + 1);
        for (int x = 0; x < count; ++x) {
            uint32_t v = rng() % limit;
            switch (rng() % 9) {
                case 0: v = 0; break;
                case 1: v = 1; break;
                case 2: v = limit - 1; break;
                default: break;
            }
            std::memcpy(row.data() + 1 + x * depth().bytes, &v, depth().bytes);
        }
        return row;
    }
};

TEST_P(ToneTwins, AgreeWithTheirScalarForms) {
    const unsigned seed = static_cast<unsigned>(width() * 7 + depth().limit);
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    const int w = width(), bytes = depth().bytes;
    const uint32_t limit = depth().limit, mask = limit - 1;
    const int32_t top = static_cast<int32_t>(mask);
    // Histogram over three rows with a stride that skips a spare byte; the wide samples carry bits
    // above a 12-bit mask too.
    {
        const int rows = 3;
        const auto data = samples(w * rows, rng, bytes == 1 ? 256 : 65536);
        for (uint32_t m : bytes == 1 ? std::vector<uint32_t>{0xFF} : std::vector<uint32_t>{0xFFF, 0xFFFF}) {
            std::vector<uint32_t> f(m + 1, 3), s = f;
            fast::histogram(data.data() + 1, static_cast<ptrdiff_t>(w) * bytes, w, rows, bytes, m, f.data());
            scalar::histogram(data.data() + 1, static_cast<ptrdiff_t>(w) * bytes, w, rows, bytes, m, s.data());
            EXPECT_EQ(f, s) << "histogram mask " << m;
        }
    }
    const auto in = samples(w, rng, limit), above = samples(w, rng, limit), below = samples(w, rng, limit);
    std::vector<uint16_t> lut(limit);
    for (uint16_t& v : lut) v = static_cast<uint16_t>(rng());
    for (int outBytes : {1, 2}) {
        std::vector<uint8_t> f(static_cast<size_t>(w) * outBytes + 1, 0x5A), s = f;
        fast::lookupRow(in.data() + 1, bytes, f.data() + 1, outBytes, w, mask, lut.data());
        scalar::lookupRow(in.data() + 1, bytes, s.data() + 1, outBytes, w, mask, lut.data());
        EXPECT_EQ(f, s) << "lookup to " << outBytes << " bytes";
    }
    for (int32_t delta : {-top, -1, 0, 1, 77, top}) {
        std::vector<uint8_t> f(in.size(), 0x5A), s = f;
        fast::offsetRow(in.data() + 1, f.data() + 1, w, bytes, delta, top);
        scalar::offsetRow(in.data() + 1, s.data() + 1, w, bytes, delta, top);
        EXPECT_EQ(f, s) << "offset " << delta;
        std::vector<uint8_t> same = in;  // in place
        same[0] = 0x5A;
        fast::offsetRow(same.data() + 1, same.data() + 1, w, bytes, delta, top);
        EXPECT_EQ(same, s) << "offset in place " << delta;
    }
    if (w >= 3) {
        std::vector<uint8_t> f(in.size(), 0x5A), s = f;
        fast::sharpenRow(above.data() + 1, in.data() + 1, below.data() + 1, f.data() + 1, w, bytes, top);
        scalar::sharpenRow(above.data() + 1, in.data() + 1, below.data() + 1, s.data() + 1, w, bytes, top);
        EXPECT_EQ(f, s) << "sharpen";
    }
    if (bytes == 1) {
        EXPECT_EQ(fast::sadRow(in.data() + 1, above.data() + 1, w), scalar::sadRow(in.data() + 1, above.data() + 1, w));
        // Blocks of w / 2 columns and two rows, every candidate of the row, against a block made
        // partly of the row's own bytes.
        const int block = std::max(1, w / 2), candidates = w - block + 1;
        std::vector<uint8_t> similar(2 * static_cast<size_t>(block));
        for (int i = 0; i < block; ++i) similar[i] = in[1 + i], similar[block + i] = i % 3 ? above[1 + i] : in[1 + i];
        std::vector<uint32_t> f(candidates + 1, 7), s = f;
        fast::countEqual(in.data() + 1, 0, similar.data(), block, block, 2, candidates, f.data());
        scalar::countEqual(in.data() + 1, 0, similar.data(), block, block, 2, candidates, s.data());
        EXPECT_EQ(f, s) << "count equal";
    }
}

INSTANTIATE_TEST_SUITE_P(Kernels, ToneTwins,
                         ::testing::Combine(::testing::Values(1, 2, 3, 15, 16, 17, 31, 32, 33, 64, 65, 1921),
                                            ::testing::Values(Depth{1, 256}, Depth{2, 1u << 12}, Depth{2, 1u << 16})),
                         [](const auto& info) {
                             return "w" + std::to_string(std::get<0>(info.param)) + "_l" + std::to_string(std::get<1>(info.param).limit);
                         });

}  // namespace
}  // namespace qx::analysis

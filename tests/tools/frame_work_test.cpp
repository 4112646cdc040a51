// The per-frame pieces of a run: the cover's margin, the encoder's frame, its command lines, the
// tracking copy.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "redact/cover_area.h"
#include "redact/encoder_frame.h"
#include "redact/frame_rate.h"
#include "redact/tracking_scale.h"

namespace qx_redact {
namespace {

TEST(RedactCoverArea, MarginIsATenthOfTheSizeWithinLimits) {
    const std::vector<std::pair<int, int>> cases = {{1, 2}, {20, 2}, {40, 4}, {64, 6}, {160, 16}, {400, 16}};
    for (const auto& [size, margin] : cases) EXPECT_EQ(cover_margin(size), margin) << size;
    EXPECT_EQ(with_margin({100, 100, 40, 20}), (Rect{96, 98, 48, 24}));
}

TEST(RedactCoverArea, AFoundPersonIsCoveredMostBelowWhereTheFeetAre) {
    const struct {
        const char* name;
        Rect found, cover;
    } cases[] = {
        {"person", {100, 100, 40, 100}, {90, 94, 60, 130}},    // 10 aside, 6 above, 23 below, on even pixels
        {"far walker", {100, 100, 15, 35}, {94, 94, 28, 52}},  // the wobble outweighs the shares
        {"van", {100, 100, 72, 56}, {88, 90, 96, 76}},         // not upright: the same all round
    };
    for (const auto& c : cases) EXPECT_EQ(found_cover(c.found), c.cover) << c.name;
}

// A rectangle turned with its picture: every pixel of it lands where the turned picture has it.
TEST(RedactRect, TurnedRectanglesCoverTheTurnedPixels) {
    const int w = 7, h = 5;
    const Rect r{1, 2, 3, 2};
    for (int turns = 0; turns < 4; ++turns) {
        const Rect t = turned(r, turns, w, h);
        EXPECT_EQ(t.area(), r.area()) << turns;
        for (int y = r.y; y < r.bottom(); ++y)
            for (int x = r.x; x < r.right(); ++x) {
                // Pixel (x, y) after `turns` clockwise quarter turns of the w x h picture.
                int px = x, py = y, pw = w, ph = h;
                for (int k = 0; k < turns; ++k) {
                    const int nx = ph - 1 - py, ny = px;
                    px = nx, py = ny;
                    std::swap(pw, ph);
                }
                EXPECT_TRUE(contains(t, {px, py, 1, 1})) << turns << ": " << x << "," << y;
            }
        EXPECT_EQ(turned(t, (4 - turns) % 4, turns & 1 ? h : w, turns & 1 ? w : h), r) << turns;
    }
}

TEST(RedactEncoderFrame, OddSizesArePaddedWithTheLastColumnAndRow) {
    const int w = 3, h = 3;
    std::vector<uint8_t> src(16 * h, 0);  // rows with spare bytes, as a decoder may hand them out
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w * 3; ++x) src[static_cast<size_t>(16 * y + x)] = static_cast<uint8_t>(10 * y + x);
    EncoderFrame f(w, h);
    EXPECT_EQ(f.padded().width, 4);
    EXPECT_EQ(f.padded().height, 4);
    f.load(src.data(), 16);
    f.data()[0] = 99;  // a change before padding shows in the padding too
    f.data()[3 * 2 + 2 * f.stride()] = 77;
    f.pad();
    const BgrImage& p = f.padded();
    for (int y = 0; y < 4; ++y)
        for (int c = 0; c < 3; ++c) EXPECT_EQ(p.row(y)[9 + c], p.row(y)[6 + c]) << "row " << y;
    EXPECT_EQ(0, std::memcmp(p.row(3), p.row(2), p.stride()));
    EXPECT_EQ(p.row(3)[6], 77);
    EXPECT_EQ(p.row(1)[4], 14);

    EncoderFrame even(4, 2);
    EXPECT_EQ(even.padded().width, 4);
    EXPECT_EQ(even.padded().height, 2);
}

TEST(RedactFfmpegCommands, FloatRatesBecomeTheirExactFractions) {
    const std::vector<std::tuple<float, int, int>> cases = {
        {25.0f, 25, 1},
        {static_cast<float>(30000.0 / 1001), 30000, 1001},
        {static_cast<float>(24000.0 / 1001), 24000, 1001},
        {static_cast<float>(60000.0 / 1001), 60000, 1001},
        {12.5f, 25, 2},
        {23.976f, 2997, 125},
        {59.94f, 2997, 50},
        {0.0f, 25, 1},  // unknown
    };
    for (const auto& [fps, num, den] : cases) {
        const FrameRate r = frame_rate_from_float(fps);
        EXPECT_EQ(r.num, num) << fps;
        EXPECT_EQ(r.den, den) << fps;
    }
}

// Every tracking pixel is the rounded mean of the block of full pixels it stands for, partial
// blocks at the right and bottom edges included, for each way the shrink divides: the common
// factor 2, a table of means, plain division, and sums too large for 16 bits. The pictures are
// bright (sums near their limit) with a pattern no two neighbouring blocks share.
TEST(RedactTrackingScale, EachPixelIsTheMeanOfItsBlock) {
    struct Case {
        int w, h, factor;
    };
    const std::vector<Case> cases = {
        {1921, 1081, 2},
        {3841, 2163, 4},
        {1280 * 17 + 5, 4, 18},
        {1280 * 257 + 1, 1, 258},
    };
    for (const Case& c : cases) {
        const TrackingScale scale(c.w, c.h);
        ASSERT_EQ(scale.factor(), c.factor) << c.w << "x" << c.h;
        const size_t stride = static_cast<size_t>(c.w) * 3 + 5;  // rows with spare bytes
        std::vector<uint8_t> full(stride * static_cast<size_t>(c.h));
        for (int y = 0; y < c.h; ++y)
            for (size_t i = 0; i < static_cast<size_t>(c.w) * 3; ++i)
                full[stride * static_cast<size_t>(y) + i] = static_cast<uint8_t>(
                    255 - (i * 7 + static_cast<size_t>(y) * 13) % 41);
        BgrImage small;
        scale.shrink(full.data(), stride, &small);
        ASSERT_EQ(small.width, scale.width());
        ASSERT_EQ(small.height, scale.height());
        size_t wrong = 0;
        for (int ty = 0; ty < small.height; ++ty)
            for (int tx = 0; tx < small.width; ++tx)
                for (int ch = 0; ch < 3; ++ch) {
                    uint64_t sum = 0, count = 0;
                    for (int y = ty * c.factor; y < std::min(c.h, (ty + 1) * c.factor); ++y)
                        for (int x = tx * c.factor; x < std::min(c.w, (tx + 1) * c.factor); ++x, ++count)
                            sum += full[stride * static_cast<size_t>(y) + static_cast<size_t>(3 * x + ch)];
                    const auto expected = static_cast<uint8_t>((sum + count / 2) / count);
                    if (small.row(ty)[3 * tx + ch] != expected && wrong++ < 3)
                        ADD_FAILURE() << c.w << "x" << c.h << ": pixel " << tx << "," << ty << " channel " << ch
                                      << " is " << int(small.row(ty)[3 * tx + ch]) << ", not " << int(expected);
                }
        EXPECT_EQ(wrong, 0u) << c.w << "x" << c.h;
    }
}

}  // namespace
}  // namespace qx_redact

// The mosaic against a naive model: every pixel of the clipped rectangle must hold the average of
// its block, blocks cut at the rectangle's right and bottom edges, nothing outside touched.
#include <qx/analysis/filters.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "test_image.h"

namespace {

using qx_test::TestImage;

// Compares QX_Filter_Mosaic with a model that averages the blocks of a clipped rectangle pixel by
// pixel. The rectangle is cut to the source and then to the destination, and both the pixels and
// the rectangle handed back by the call are checked. The parameter table crosses rectangle shapes
// with 24- and 32-bit pictures, into a second picture and, where the depths agree, in place.
// Single tests cover worked averages, unequal sizes, a rectangle outside the frame and refusals.
qx_rect_st clipped(qx_rect_st r, int width, int height) {
    const int left = std::max(r.x, 0), top = std::max(r.y, 0);
    const int right = std::max(left, std::min(r.x + r.width, width));
    const int bottom = std::max(top, std::min(r.y + r.height, height));
    return {left, top, right - left, bottom - top};
}

// What the destination must look like after the mosaic.
TestImage model(const TestImage& src, const TestImage& dstBefore, qx_rect_st rect, int n) {
    TestImage out = dstBefore;
    const qx_rect_st s = clipped(rect, src.width(), src.height());
    // Clipping again to the destination limits what is written, not what is averaged: the block
    // sums below still run to the edge of s.
    const qx_rect_st d = clipped(s, out.width(), out.height());
    const bool alpha = out.bmp()->bitPerPixel == 32;
    for (int y = 0; y < d.height; ++y)
        for (int x = 0; x < d.width; ++x) {
            // Rounds down to the block's origin, counted from the clipped rectangle's corner: with
            // n = 4, x = 9 belongs to the block that starts at 8.
            const int bx = x / n * n, by = y / n * n;
            uint64_t sum[3] = {0, 0, 0}, count = 0;
            for (int j = by; j < std::min(by + n, s.height); ++j)
                for (int i = bx; i < std::min(bx + n, s.width); ++i) {
                    const uint32_t p = src.at(s.x + i, s.y + j);
                    for (int c = 0; c < 3; ++c) sum[c] += (p >> (8 * c)) & 0xFF;
                    ++count;
                }
            uint32_t v = 0;
            // Whole-number division rounds down; count is at least 1 because the block contains
            // the pixel itself.
            for (int c = 0; c < 3; ++c) v |= static_cast<uint32_t>(sum[c] / count) << (8 * c);
            out.set(d.x + x, d.y + y, alpha ? v | 0xFF000000u : v);
        }
    return out;
}

void expectSame(const TestImage& want, const TestImage& got) {
    // at() leaves out the alpha of 32-bit pixels, so it needs a comparison of its own.
    const bool alpha = got.bmp()->bitPerPixel == 32;
    for (int y = 0; y < got.height(); ++y)
        for (int x = 0; x < got.width(); ++x) {
            ASSERT_EQ(want.at(x, y), got.at(x, y)) << "at " << x << ", " << y;
            if (alpha) {
                ASSERT_EQ(want.alpha(x, y), got.alpha(x, y)) << "alpha at " << x << ", " << y;
            }
        }
}

struct Case {
    const char* name;
    int width, height;
    qx_rect_st rect;
    int blockSize;
};

// In left_top_edges the rectangle {-5, -7, 20, 15} is cut to {0, 0, 15, 8}, so its blocks start at
// the frame's corner and not at -5.
const Case kCases[] = {
    {"inside_4_divides", 40, 30, {4, 8, 16, 12}, 4},
    {"ten_by_ten_block4", 20, 20, {3, 5, 10, 10}, 4},
    {"block7_does_not_divide", 50, 40, {5, 6, 23, 17}, 7},
    {"block_larger_than_rect", 30, 20, {2, 3, 9, 5}, 16},
    {"block1_keeps_colours", 12, 9, {1, 1, 10, 7}, 1},
    {"left_top_edges", 33, 21, {-5, -7, 20, 15}, 6},
    {"right_bottom_edges", 33, 21, {25, 12, 20, 15}, 6},
    {"whole_frame_odd_sizes", 37, 23, {0, 0, 37, 23}, 5},
    {"larger_than_frame", 19, 11, {-3, -3, 40, 40}, 4},
    {"one_pixel_frame", 1, 1, {0, 0, 1, 1}, 3},
    {"wide_vector_edges", 1921, 3, {1, 0, 1920, 3}, 17},
};

struct Depths {
    int src, dst;
};
const Depths kDepths[] = {{24, 24}, {32, 32}, {24, 32}, {32, 24}};

class MosaicModel : public ::testing::TestWithParam<std::tuple<Case, Depths>> {};

TEST_P(MosaicModel, CoversTheClippedRectangleWithBlockAverages) {
    const Case c = std::get<0>(GetParam());
    const Depths depths = std::get<1>(GetParam());
    std::mt19937 rng(static_cast<unsigned>(c.width * 131 + c.height + c.blockSize));
    TestImage src(c.width, c.height, depths.src, 2);
    src.randomise(rng, 1u << 24);
    if (depths.src == 32)  // the source's alpha must not count
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) src.set(x, y, src.at(x, y) | (x & 1 ? 0xFF000000u : 0x00000000u));
    TestImage dst(c.width, c.height, depths.dst, 1);
    // On 32-bit destinations this also sets alpha to 0, so written pixels, whose alpha must become
    // 255, stand out from untouched ones.
    dst.fill(0x00ABCDEF);
    const TestImage want = model(src, dst, c.rect, c.blockSize);
    // The call changes the rectangle to its clipped form, so it works on a copy and c.rect stays
    // as given; the in-place run below has to reset the copy first.
    qx_rect_st rect = c.rect;
    ASSERT_EQ(0, QX_Filter_Mosaic(src.bmp(), dst.bmp(), &rect, c.blockSize));
    const qx_rect_st expected = clipped(c.rect, c.width, c.height);
    EXPECT_EQ(expected.x, rect.x);
    EXPECT_EQ(expected.y, rect.y);
    EXPECT_EQ(expected.width, rect.width);
    EXPECT_EQ(expected.height, rect.height);
    expectSame(want, dst);

    if (depths.src == depths.dst) {  // in place, the usual way to mask a region of a frame
        // Taken before the call, since filtering in place destroys the source the model reads.
        const TestImage wantInPlace = model(src, src, c.rect, c.blockSize);
        rect = c.rect;
        ASSERT_EQ(0, QX_Filter_Mosaic(src.bmp(), src.bmp(), &rect, c.blockSize));
        expectSame(wantInPlace, src);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, MosaicModel, ::testing::Combine(::testing::ValuesIn(kCases), ::testing::ValuesIn(kDepths)),
                         [](const auto& info) {
                             const Depths d = std::get<1>(info.param);
                             return std::string(std::get<0>(info.param).name) + "_" + std::to_string(d.src) + "to" +
                                    std::to_string(d.dst);
                         });

TEST(Mosaic, TenByTenWithBlockFourMakesFourBlockShapes) {
    TestImage src(10, 10, 24), dst(10, 10, 24);
    // Each pixel its own colour: blue = x, green = y, red = 0.
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) src.set(x, y, static_cast<uint32_t>(x | y << 8));
    ASSERT_EQ(0, QX_Filter_Mosaic(src.bmp(), dst.bmp(), nullptr, 4));
    // Block column 0 covers x 0..3 (mean 1.5 -> 1), column 2 covers 8..9 (mean 8.5 -> 8).
    EXPECT_EQ(0x0101u, dst.at(0, 0));   // 4 x 4
    EXPECT_EQ(0x0108u, dst.at(9, 3));   // 2 x 4
    EXPECT_EQ(0x0801u, dst.at(3, 9));   // 4 x 2
    EXPECT_EQ(0x0808u, dst.at(8, 8));   // 2 x 2
    // Columns and rows 4 to 7 average 5.5, cut to 5.
    EXPECT_EQ(0x0505u, dst.at(4, 4));
}

TEST(Mosaic, WithoutRectangleOnlyTheCommonAreaIsWritten) {
    std::mt19937 rng(3);
    TestImage src(9, 7, 24), big(14, 10, 24), small(5, 4, 32);
    src.randomise(rng, 1u << 24);
    big.fill(0x123456);
    small.fill(0x654321);
    const TestImage wantBig = model(src, big, {0, 0, 9, 7}, 4);
    // Column 4 of the small picture averages source columns 4 to 7, although 5 to 7 have no place
    // in it.
    const TestImage wantSmall = model(src, small, {0, 0, 9, 7}, 4);
    ASSERT_EQ(0, QX_Filter_Mosaic(src.bmp(), big.bmp(), nullptr, 4));
    ASSERT_EQ(0, QX_Filter_Mosaic(src.bmp(), small.bmp(), nullptr, 4));
    expectSame(wantBig, big);
    expectSame(wantSmall, small);
}

TEST(Mosaic, RectangleOutsideTheFrameWritesNothing) {
    TestImage src(8, 8, 24);
    src.fill(0x010203);
    const TestImage before = src;
    // Starts at column 20 of an 8-wide frame: in clipped() the left edge stays 20, the right edge
    // is raised to it and the width becomes 0, which counts as success.
    qx_rect_st rect{20, 2, 5, 5};
    EXPECT_EQ(0, QX_Filter_Mosaic(src.bmp(), src.bmp(), &rect, 2));
    EXPECT_EQ(0, rect.width);
    EXPECT_TRUE(src.samePixels(before));
}

TEST(Mosaic, Refusals) {
    TestImage colour(8, 8, 24), gray(8, 8, 8), wide(8, 8, 16);
    qx_rect_st rect{1, 1, 4, 4};
    EXPECT_EQ(-1, QX_Filter_Mosaic(nullptr, colour.bmp(), &rect, 2));
    EXPECT_EQ(-1, QX_Filter_Mosaic(colour.bmp(), nullptr, &rect, 2));
    EXPECT_EQ(-3, QX_Filter_Mosaic(gray.bmp(), colour.bmp(), &rect, 2));
    EXPECT_EQ(-3, QX_Filter_Mosaic(colour.bmp(), wide.bmp(), &rect, 2));
    for (int n : {0, -1, INT32_MIN}) {
        EXPECT_EQ(-2, QX_Filter_Mosaic(colour.bmp(), colour.bmp(), &rect, n));
        EXPECT_EQ(1, rect.x);
        EXPECT_EQ(4, rect.width);
    }
    // A huge block size is one block over the whole rectangle.
    colour.fill(0x102030);
    // The differing pixel sits in one corner of the rectangle and the result is read at the
    // opposite one, which shows that the average spans all 16 pixels.
    colour.set(1, 1, 0x506070);
    // Adding this block size to a positive position overflows a 32-bit int, so the block has to be
    // cut to the rectangle's size first.
    EXPECT_EQ(0, QX_Filter_Mosaic(colour.bmp(), colour.bmp(), &rect, INT32_MAX));
    EXPECT_EQ(0x142434u, colour.at(4, 4));  // (15 * 0x10 + 0x50) / 16 = 0x14, and so on
}

}  // namespace

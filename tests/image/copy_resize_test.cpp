// Copy, clip and resize against models written pixel by pixel.
#include <qx/image/copy_resize.h>

#include <gtest/gtest.h>

#include "image_test_util.h"

using image_test::Image;

namespace {

TEST(Copy, PlacesTheRegionAndClipsAtTheDestination) {
    Image src(4, 4, 24), dst(4, 4, 24);
    src.fillPattern();
    // A null rectangle means the whole source. At offset 2,2 only its upper left 2x2 pixels still
    // fit, and the other destination pixels keep their fill.
    ASSERT_EQ(QX_BMP_Copy(&src.bmp, nullptr, &dst.bmp, 2, 2), 0);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(dst.pixel(x, y), x >= 2 && y >= 2 ? src.pixel(x - 2, y - 2) : 0xEEEEEEu) << x << "," << y;
    EXPECT_TRUE(dst.spareBytesIntact());
}

TEST(Copy, NegativeOffsetsAndRegions) {
    // One copy from a 6x4 source to a 5x4 destination, with the expected result given as a shift
    // and a half-open box in destination coordinates.
    struct Case {
        const char* name;
        // Given as x, y, width, height. A part outside the source is cut off without moving the
        // target: {-2, 0, 4, 1} leaves source columns 0 and 1, which land at dstX 1 and not at 3.
        qx_rect_st rect;
        bool hasRect;
        int dx, dy;
        // Expected source of destination pixel (x, y): (x + sx0, y + sy0) inside [x0, x1) x [y0, y1).
        int sx0, sy0, x0, y0, x1, y1;
    } cases[] = {
        {"dstX -1", {}, false, -1, 0, 1, 0, 0, 0, 5, 4},
        {"dstY -2", {}, false, 0, -2, 0, 2, 0, 0, 6, 2},
        {"rect inside", {1, 1, 2, 2}, true, 3, 1, -2, 0, 3, 1, 5, 3},
        {"rect over the right edge", {4, 0, 10, 2}, true, 0, 0, 4, 0, 0, 0, 2, 2},
        {"rect over the left edge lands at dstX", {-2, 0, 4, 1}, true, 1, 1, -1, -1, 1, 1, 3, 2},
        {"rect over the bottom edge", {0, 3, 2, 9}, true, 0, 0, 0, 3, 0, 0, 2, 1},
        {"into a smaller corner", {}, false, 4, 2, -4, -2, 4, 2, 5, 4},
    };
    for (const auto& c : cases) {
        Image src(6, 4, 8), dst(5, 4, 8);
        src.fillPattern();
        ASSERT_EQ(QX_BMP_Copy(&src.bmp, c.hasRect ? &c.rect : nullptr, &dst.bmp, c.dx, c.dy), 0) << c.name;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 5; ++x) {
                const bool inside = x >= c.x0 && x < c.x1 && y >= c.y0 && y < c.y1;
                EXPECT_EQ(dst.pixel(x, y), inside ? src.pixel(x + c.sx0, y + c.sy0) : 0xEEu) << c.name << " " << x << "," << y;
            }
        EXPECT_TRUE(dst.spareBytesIntact()) << c.name;
    }
}

TEST(Copy, EmptyRegionsCopyNothing) {
    Image src(4, 4, 8), dst(4, 4, 8);
    src.fillPattern();
    const std::vector<uint8_t> before = dst.bytes;
    // One rectangle lies wholly outside the 4x4 source, the other has negative sizes; both count
    // as empty, which is a success and not an error.
    const qx_rect_st outside{10, 10, 3, 3}, inverted{3, 3, -3, -3};
    EXPECT_EQ(QX_BMP_Copy(&src.bmp, nullptr, &dst.bmp, -4, 0), 0);
    EXPECT_EQ(QX_BMP_Copy(&src.bmp, nullptr, &dst.bmp, 0, -4), 0);
    EXPECT_EQ(QX_BMP_Copy(&src.bmp, nullptr, &dst.bmp, 4, 0), 0);
    EXPECT_EQ(QX_BMP_Copy(&src.bmp, nullptr, &dst.bmp, 100000, 100000), 0);
    EXPECT_EQ(QX_BMP_Copy(&src.bmp, &outside, &dst.bmp, 0, 0), 0);
    EXPECT_EQ(QX_BMP_Copy(&src.bmp, &inverted, &dst.bmp, 0, 0), 0);
    // Compares the whole buffer, so a write into the line-end fill would show as well.
    EXPECT_EQ(dst.bytes, before);
}

TEST(Copy, DifferentDepthsConvert) {
    Image gray(3, 3, 8), rgb(4, 4, 24);
    gray.fillPattern();
    // Between different depths the copy converts while it places: the 3x3 gray image fills columns
    // and rows 1 to 3, with each gray value repeated in the three channels.
    ASSERT_EQ(QX_BMP_Copy(&gray.bmp, nullptr, &rgb.bmp, 1, 1), 0);
    for (int y = 1; y < 4; ++y)
        for (int x = 1; x < 4; ++x) EXPECT_EQ(rgb.pixel(x, y), gray.pixel(x - 1, y - 1) * 0x010101u);
    EXPECT_EQ(rgb.pixel(0, 0), 0xEEEEEEu);
    // An empty region between depths is reported by the conversion's verification.
    EXPECT_EQ(QX_BMP_Copy(&gray.bmp, nullptr, &rgb.bmp, 4, 0), QX_IMG_ERR_SIZE);
}

TEST(Copy, FailureCodes) {
    Image a(4, 4, 8), b(4, 4, 8);
    EXPECT_EQ(QX_BMP_Copy(nullptr, nullptr, &b.bmp, 0, 0), QX_IMG_ERR_NULL);
    EXPECT_EQ(QX_BMP_Copy(&a.bmp, nullptr, nullptr, 0, 0), QX_IMG_ERR_NULL);
    qx_bitmap_st bad = a.bmp;
    bad.height = 0;
    EXPECT_EQ(QX_BMP_Copy(&bad, nullptr, &b.bmp, 0, 0), QX_IMG_ERR_SIZE);
    bad = b.bmp;
    // Four 8-bit pixels need at least 4 bytes per line, so 3 is refused.
    bad.bytePerLine = 3;
    EXPECT_EQ(QX_BMP_Copy(&a.bmp, nullptr, &bad, 0, 0), QX_IMG_ERR_LINE);
}

TEST(Clip, EveryEdge) {
    // The far edge stays in place when the near one is cut: {-3, 2, 5, 2} ends at column 2, so it
    // becomes x 0 with width 2. An empty result keeps the size of the other axis; its origin moves
    // to 0 when it lies before the image but stays at 12 when past it.
    const struct {
        const char* name;
        qx_rect_st in, out;
    } cases[] = {
        {"inside", {2, 3, 4, 5}, {2, 3, 4, 5}},
        {"over the right and bottom", {8, 8, 5, 5}, {8, 8, 2, 2}},
        {"over the left", {-3, 2, 5, 2}, {0, 2, 2, 2}},
        {"over the top", {1, -4, 2, 6}, {1, 0, 2, 2}},
        {"covering", {-1, -1, 12, 12}, {0, 0, 10, 10}},
        {"past the right", {12, 2, 3, 3}, {12, 2, 0, 3}},
        {"past the bottom", {2, 10, 3, 3}, {2, 10, 3, 0}},
        {"before the left", {-5, 2, 3, 3}, {0, 2, 0, 3}},
        {"before the top", {2, -5, 3, 3}, {2, 0, 3, 0}},
    };
    Image src(10, 10, 24);
    for (const auto& c : cases) {
        qx_rect_st r = c.in;
        qx_bitmap_st view{};
        ASSERT_EQ(QX_BMP_Clip(&src.bmp, &r, &view), 0) << c.name;
        EXPECT_TRUE(r.x == c.out.x && r.y == c.out.y && r.width == c.out.width && r.height == c.out.height)
            << c.name << ": " << r.x << "," << r.y << "," << r.width << "," << r.height;
        EXPECT_EQ(view.width, c.out.width);
        EXPECT_EQ(view.height, c.out.height);
        EXPECT_EQ(view.bytePerLine, src.bmp.bytePerLine);
        if (c.out.width > 0 && c.out.height > 0) {
            // The view points into the source's own pixels and keeps its line length, so no pixels
            // are copied and the source must outlive the view.
            EXPECT_EQ(view.data, src.at(c.out.x, c.out.y)) << c.name;
            EXPECT_EQ(QX_BMP_Verify(&view), 0) << c.name;
        } else {
            // Clip reports success for an empty result too, so callers find out through the view's
            // size or through Verify.
            EXPECT_EQ(QX_BMP_Verify(&view), QX_IMG_ERR_SIZE) << c.name;
        }
    }
    qx_bitmap_st whole{};
    ASSERT_EQ(QX_BMP_Clip(&src.bmp, nullptr, &whole), 0);
    // Without a rectangle the descriptor must match byte for byte, including the end pointer.
    EXPECT_EQ(0, std::memcmp(&whole, &src.bmp, sizeof whole));
    qx_rect_st r{8, 8, 5, 5};
    EXPECT_EQ(QX_BMP_Clip(&src.bmp, &r, nullptr), QX_IMG_ERR_NULL);
    EXPECT_EQ(r.width, 5);  // unchanged
    EXPECT_EQ(QX_BMP_Clip(nullptr, &r, &whole), QX_IMG_ERR_NULL);
}

// Nearest-neighbour resize written out per pixel, bars included; -1 marks a bar pixel.
int64_t modelSource(int sw, int sh, int dw, int dh, bool keep, int x, int y, int* sx, int* sy) {
    // Source pixels per destination pixel on each axis; with keep, the larger ratio sets the scale
    // for both.
    const float fx = static_cast<float>(sw) / dw, fy = static_cast<float>(sh) / dh;
    // Equal ratios need no bars, as with 30x20 to 45x30, so keep then makes no difference. The
    // 64-bit products avoid overflow before the division.
    if (!keep || fx == fy) {
        *sx = static_cast<int>(int64_t{sw} * x / dw);
        *sy = static_cast<int>(int64_t{sh} * y / dh);
        return 1;
    }
    // The source is relatively narrower, so the bars stand left and right. For 50x100 into
    // 100x100, content is 100 * 50 / 100 = 50 and left is 25, which fills columns 25 to 74.
    if (fx < fy) {
        const int content = static_cast<int>(int64_t{dh} * sw / sh), left = (dw - content) >> 1;
        if (x < left || x >= left + content) return -1;
        *sx = static_cast<int>(int64_t{sh} * (x - left) / dh);
        *sy = static_cast<int>(int64_t{sh} * y / dh);
        return 1;
    }
    // The relatively wider case, with bars above and below. An odd remainder goes to the bottom:
    // 7x3 into 16x17 gives 6 content rows from row 5, so 5 bar rows above and 6 below. Content can
    // round down to 0, as for 1921x3 into 17x5, and then the whole destination is bar.
    const int content = static_cast<int>(int64_t{sh} * dw / sw), top = (dh - content) >> 1;
    if (y < top || y >= top + content) return -1;
    *sx = static_cast<int>(int64_t{sw} * x / dw);
    *sy = static_cast<int>(int64_t{sw} * (y - top) / dw);
    return 1;
}

// Asks the model for the source position of every destination pixel and compares; bar pixels must
// be 0 in all channels, alpha included.
void expectResized(const Image& src, const Image& dst, bool keep) {
    for (int y = 0; y < dst.bmp.height; ++y)
        for (int x = 0; x < dst.bmp.width; ++x) {
            int sx = 0, sy = 0;
            const bool content = modelSource(src.bmp.width, src.bmp.height, dst.bmp.width, dst.bmp.height, keep, x, y, &sx, &sy) > 0;
            ASSERT_EQ(dst.pixel(x, y), content ? src.pixel(sx, sy) : 0u)
                << src.bmp.width << "x" << src.bmp.height << " -> " << dst.bmp.width << "x" << dst.bmp.height
                << (keep ? " keep" : "") << " at " << x << "," << y;
        }
    EXPECT_TRUE(dst.spareBytesIntact());
}

TEST(Resize, AgainstTheModel) {
    // Source and destination pairs: enlarging, shrinking, bars on either axis, single pixels,
    // extreme ratios and, last, an equal ratio that is not a whole number.
    const std::pair<int, int> sizes[][2] = {
        {{4, 2}, {8, 4}},     {{8, 4}, {4, 2}},    {{100, 50}, {100, 100}}, {{50, 100}, {100, 100}},
        {{7, 3}, {16, 17}},   {{17, 15}, {1, 1}},  {{1, 1}, {15, 16}},      {{1921, 3}, {17, 5}},
        {{16, 9}, {1921, 4}}, {{30, 20}, {45, 30}},
    };
    for (int bpp : {8, 16, 24, 32})
        for (const auto& s : sizes)
            for (bool keep : {false, true}) {
                Image src(s[0].first, s[0].second, bpp), dst(s[1].first, s[1].second, bpp);
                src.fillPattern();
                ASSERT_EQ(QX_BMP_Resize(&src.bmp, &dst.bmp, keep), 0);
                expectResized(src, dst, keep);
            }
}

TEST(Resize, BarPositions) {
    // out is reused without clearing, so the second resize must blacken bars where the first one
    // left 200s, such as columns 0 to 24 of row 50.
    Image wide(100, 50, 8), tall(50, 100, 8), out(100, 100, 8);
    for (auto* img : {&wide, &tall}) QX_BMP_Clear(&img->bmp, 200);
    ASSERT_EQ(QX_BMP_Resize(&wide.bmp, &out.bmp, true), 0);
    for (int y = 0; y < 100; ++y) EXPECT_EQ(out.pixel(50, y), y >= 25 && y < 75 ? 200u : 0u) << y;
    ASSERT_EQ(QX_BMP_Resize(&tall.bmp, &out.bmp, true), 0);
    for (int x = 0; x < 100; ++x) EXPECT_EQ(out.pixel(x, 50), x >= 25 && x < 75 ? 200u : 0u) << x;
    ASSERT_EQ(QX_BMP_Resize(&tall.bmp, &out.bmp, false), 0);
    for (int x = 0; x < 100; ++x) EXPECT_EQ(out.pixel(x, 50), 200u) << x;
}

TEST(Resize, FailureCodes) {
    Image rgb(4, 4, 24), rgba(4, 4, 32), word(4, 4, 12), w16(8, 8, 16);
    // Resize does not convert: what must match is the bytes per pixel, so 24 to 32 bits fails
    // while 12 to 16 bits, both two bytes, passes.
    EXPECT_EQ(QX_BMP_Resize(&rgb.bmp, &rgba.bmp, false), QX_IMG_ERR_FORMAT);
    EXPECT_EQ(QX_BMP_Resize(&word.bmp, &w16.bmp, false), 0);  // same pixel size
    EXPECT_EQ(QX_BMP_Resize(nullptr, &rgb.bmp, false), QX_IMG_ERR_NULL);
    EXPECT_EQ(QX_BMP_Resize(&rgb.bmp, nullptr, true), QX_IMG_ERR_NULL);
    qx_bitmap_st bad = rgb.bmp;
    // The end now lies before the last line is complete, which must be reported as a buffer error.
    bad.dataEnd -= 1;
    EXPECT_EQ(QX_BMP_Resize(&bad, &rgb.bmp, false), QX_IMG_ERR_BUFFER);
}

}  // namespace

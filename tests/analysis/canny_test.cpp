// Canny against its worked cases, against a literal model of the detector (tables, slope by
// division, stack in row order) on random pictures, and its refusals.
#include <qx/analysis/edges.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "test_image.h"

namespace {

using qx_test::TestImage;

constexpr uint32_t kUntouched = 0xEE;

// The detector step by step as defined, on the rectangle roi of src, into dst.
void modelCanny(const TestImage& src, TestImage& dst, const qx_rect_st& roi, int high, int low) {
    const int w = roi.width, h = roi.height;
    std::vector<int> gx(w * h, 0), gy(w * h, 0), m(w * h, 0), stack;
    auto s = [&](int i, int j) { return static_cast<int>(src.at(roi.x + i, roi.y + j)); };
    for (int j = 1; j < h - 1; ++j)
        for (int i = 1; i < w - 1; ++i) {
            const int x = (s(i + 1, j - 1) + 2 * s(i + 1, j) + s(i + 1, j + 1)) - (s(i - 1, j - 1) + 2 * s(i - 1, j) + s(i - 1, j + 1));
            const int y = (s(i - 1, j + 1) + 2 * s(i, j + 1) + s(i + 1, j + 1)) - (s(i - 1, j - 1) + 2 * s(i, j - 1) + s(i + 1, j - 1));
            gx[j * w + i] = x, gy[j * w + i] = y, m[j * w + i] = std::abs(x) + std::abs(y);
        }
    auto d = [&](int i, int j) -> uint32_t { return dst.at(roi.x + i, roi.y + j); };
    auto set = [&](int i, int j, uint32_t v) { dst.set(roi.x + i, roi.y + j, v); };
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) set(i, j, 0);
    for (int j = 1; j < h - 1; ++j)
        for (int i = 1; i < w - 1; ++i) {
            const int k = j * w + i, mag = m[k];
            if (mag <= low) continue;
            int a, b;
            const long long r = gx[k] == 0 ? 1LL << 40 : static_cast<long long>(gy[k]) * 1024 / gx[k];
            if (gx[k] != 0 && std::llabs(r) < 424)
                a = m[k - 1], b = m[k + 1];
            else if (gx[k] == 0 || std::llabs(r) >= 2472)
                a = m[k + w], b = m[k - w];
            else if (r > 0)
                a = m[k + w + 1], b = m[k - w - 1];
            else
                a = m[k + w - 1], b = m[k - w + 1];
            if (mag < a || mag < b) continue;
            if (mag > high) {
                set(i, j, 255);
                stack.push_back(k);
            } else {
                set(i, j, 100);
            }
        }
    const int di[8] = {1, -1, 0, 0, -1, 1, -1, 1}, dj[8] = {0, 0, 1, -1, -1, -1, 1, 1};
    while (!stack.empty()) {
        const int k = stack.back();
        stack.pop_back();
        for (int n = 0; n < 8; ++n) {
            const int i = k % w + di[n], j = k / w + dj[n];
            if (d(i, j) == 100) {
                set(i, j, 255);
                stack.push_back(j * w + i);
            }
        }
    }
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i)
            if (i == 0 || j == 0 || i == w - 1 || j == h - 1 || d(i, j) != 255) set(i, j, 0);
}

// Whether dst holds 255 exactly at the pixels `edge` names inside roi, 0 elsewhere in it, and
// the untouched fill outside.
template <class Edge> void expectMap(const TestImage& dst, const qx_rect_st& roi, Edge edge) {
    for (int y = 0; y < dst.height(); ++y)
        for (int x = 0; x < dst.width(); ++x) {
            const bool inside = x >= roi.x && y >= roi.y && x < roi.x + roi.width && y < roi.y + roi.height;
            const uint32_t want = !inside ? kUntouched : edge(x - roi.x, y - roi.y) ? 255 : 0;
            ASSERT_EQ(dst.at(x, y), want) << "at " << x << "," << y;
        }
}

TEST(Canny, UniformPictureHasNoEdges) {
    TestImage src(12, 9, 8), dst(12, 9, 8);
    src.fill(77);
    const qx_rect_st roi{1, 2, 10, 6};
    ASSERT_EQ(QX_EDA_Canny(src.bmp(), dst.bmp(), &roi, 100, 50), 0);
    expectMap(dst, roi, [](int, int) { return false; });
}

TEST(Canny, CleanStepGivesALineAlongTheStep) {
    // Both columns beside the step have the same magnitude (400): both survive, a line two wide.
    TestImage src(12, 8, 8), dst(12, 8, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 12; ++x) src.set(x, y, x <= 5 ? 0 : 100);
    const qx_rect_st roi{0, 0, 12, 8};
    ASSERT_EQ(QX_EDA_Canny(src.bmp(), dst.bmp(), &roi, 100, 50), 0);
    expectMap(dst, roi, [](int i, int j) { return (i == 5 || i == 6) && j >= 1 && j <= 6; });
}

TEST(Canny, FaintStepApartFromEdgesIsDropped) {
    // A step of 60 (magnitude 240, strong above 200) and, apart from it, a step of 15 (magnitude
    // 60: a weak candidate above 50 that no edge reaches).
    TestImage src(20, 12, 8), dst(20, 12, 8);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 20; ++x) src.set(x, y, (x <= 4 ? 0 : 60) + (x >= 14 ? 15 : 0));
    const qx_rect_st roi{0, 0, 20, 12};
    ASSERT_EQ(QX_EDA_Canny(src.bmp(), dst.bmp(), &roi, 200, 50), 0);
    expectMap(dst, roi, [](int i, int j) { return (i == 4 || i == 5) && j >= 1 && j <= 10; });
    // With high below low every surviving candidate is strong.
    ASSERT_EQ(QX_EDA_Canny(src.bmp(), dst.bmp(), &roi, 10, 50), 0);
    expectMap(dst, roi, [](int i, int j) { return (i == 4 || i == 5 || i == 13 || i == 14) && j >= 1 && j <= 10; });
}

TEST(Canny, WeakCandidateTouchingAnEdgeDiagonallyJoinsIt) {
    // A single bright dot gives a ring of eight pixels of magnitude 2v around it, all surviving
    // suppression. Dot A (100, ring 200: strong) at (4, 4); dot B (40, ring 80: weak) at (7, 6),
    // whose left ring pixel (6, 6) touches A's corner (5, 5) only diagonally; B's corner (6, 5)
    // is suppressed by A's ring beside it, the rest of B's ring hangs together. Dot C (40) at
    // (14, 6) is cut off from every edge by pixels that are no candidates.
    TestImage src(20, 12, 8), dst(20, 12, 8);
    src.fill(0);
    src.set(4, 4, 100);
    src.set(7, 6, 40);
    src.set(14, 6, 40);
    const qx_rect_st roi{0, 0, 20, 12};
    ASSERT_EQ(QX_EDA_Canny(src.bmp(), dst.bmp(), &roi, 150, 50), 0);
    auto ring = [](int i, int j, int cx, int cy) { return std::abs(i - cx) <= 1 && std::abs(j - cy) <= 1 && (i != cx || j != cy); };
    expectMap(dst, roi, [&](int i, int j) { return ring(i, j, 4, 4) || (ring(i, j, 7, 6) && !(i == 6 && j == 5)); });
}

// The literal model on random pictures with thresholds that leave strong, weak and suppressed
// pixels; widths around the vector steps, 8 and 16 bits, rectangles inset from the bitmaps.
class CannyModel : public ::testing::TestWithParam<std::tuple<int, int>> {};

TEST_P(CannyModel, MatchesTheDefinition) {
    const auto [width, bits] = GetParam();
    const unsigned seed = static_cast<unsigned>(width * 7 + bits);
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    TestImage src(width + 3, 14, bits, 1, true), dst(width + 4, 15, 8, 2), model(width + 4, 15, 8, 2);
    // Smooth-ish values so edges are sparse: a random walk along each row plus noise.
    const uint32_t top = (1u << bits) - 1;
    for (int y = 0; y < src.height(); ++y)
        for (int x = 0; x < src.width(); ++x) src.set(x, y, (rng() % 3 == 0) ? rng() % (top + 1) : (x * 37 + y * 11) % (top + 1) / 2);
    const int unit = bits == 8 ? 1 : 256;
    const qx_rect_st roi{2, 1, width, 12};
    for (auto [high, low] : {std::pair{300, 100}, std::pair{600, 150}, std::pair{50, 200}}) {
        ASSERT_EQ(QX_EDA_Canny(src.bmp(), dst.bmp(), &roi, high * unit, low * unit), 0);
        modelCanny(src, model, roi, high * unit, low * unit);
        ASSERT_TRUE(dst.samePixels(model)) << "thresholds " << high << "/" << low;
    }
}

INSTANTIATE_TEST_SUITE_P(Edges, CannyModel,
                         ::testing::Combine(::testing::Values(3, 4, 15, 16, 17, 18, 33, 1921), ::testing::Values(8, 16)));

TEST(CannyRefusals, CodesAndNothingWritten) {
    TestImage gray(10, 8, 8), gray16(10, 8, 16), colour(10, 8, 24), dst(10, 8, 8), smallDst(6, 5, 8);
    const TestImage before = dst, beforeSmall = smallDst;
    const qx_rect_st whole{0, 0, 10, 8}, narrow{0, 0, 2, 8}, flat{0, 0, 10, 2}, left{-1, 0, 5, 5}, up{0, -1, 5, 5},
        wide{1, 0, 10, 8}, deep{0, 1, 10, 8}, huge{0x7FFFFFF0, 0, 0x7FFFFFF0, 5}, pastSmall{2, 1, 5, 4};
    struct Row {
        const char* name;
        const qx_bitmap_st* src;
        qx_bitmap_st* dst;
        const qx_rect_st* roi;
        int code;
    } rows[] = {
        {"null_src", nullptr, dst.bmp(), &whole, -1},
        {"null_dst", gray.bmp(), nullptr, &whole, -1},
        {"null_roi", gray.bmp(), dst.bmp(), nullptr, -1},
        {"colour_src", colour.bmp(), dst.bmp(), &whole, -3},
        {"dst_16bit", gray.bmp(), gray16.bmp(), &whole, -3},
        {"narrow", gray.bmp(), dst.bmp(), &narrow, -2},
        {"flat", gray.bmp(), dst.bmp(), &flat, -2},
        {"left_of_picture", gray.bmp(), dst.bmp(), &left, -2},
        {"above_picture", gray.bmp(), dst.bmp(), &up, -2},
        {"past_right", gray.bmp(), dst.bmp(), &wide, -2},
        {"past_bottom", gray.bmp(), dst.bmp(), &deep, -2},
        {"sum_overflows", gray.bmp(), dst.bmp(), &huge, -2},
        {"past_smaller_dst", gray.bmp(), smallDst.bmp(), &pastSmall, -2},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(QX_EDA_Canny(r.src, r.dst, r.roi, 100, 50), r.code) << r.name;
        EXPECT_TRUE(dst.samePixels(before) && smallDst.samePixels(beforeSmall)) << r.name;
    }
    // 16-bit sources are fine.
    EXPECT_EQ(QX_EDA_Canny(gray16.bmp(), dst.bmp(), &whole, 100, 50), 0);
}

}  // namespace

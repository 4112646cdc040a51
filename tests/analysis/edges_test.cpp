// The gradient operators against their worked values and a naive model written from the kernel
// tables, and the refusals.
#include <qx/analysis/edges.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>

#include "test_image.h"

namespace {

using qx_test::TestImage;

constexpr uint32_t kUnwritten = 0xEEEE;  // what TestImage holds before anything writes

using Operator = int (*)(const qx_bitmap_st*, qx_bitmap_st*);
struct Kernels {
    int x[9], y[9];
};
const Kernels kSobel{{-1, 0, 1, -2, 0, 2, -1, 0, 1}, {-1, -2, -1, 0, 0, 0, 1, 2, 1}};
const Kernels kPrewitt{{-1, 0, 1, -1, 0, 1, -1, 0, 1}, {-1, -1, -1, 0, 0, 0, 1, 1, 1}};
const Kernels kRoberts{{0, 0, -1, 0, 1, 0, 0, 0, 0}, {-1, 0, 0, 0, 1, 0, 0, 0, 0}};

uint32_t unwritten(const TestImage& img) { return img.bmp()->bitPerPixel == 8 ? kUnwritten & 0xFF : kUnwritten; }

uint32_t model(const TestImage& src, const Kernels& k, int x, int y) {
    int gx = 0, gy = 0;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            const int p = static_cast<int>(src.at(x + c - 1, y + r - 1));
            gx += k.x[r * 3 + c] * p;
            gy += k.y[r * 3 + c] * p;
        }
    return static_cast<uint32_t>(std::min(std::abs(gx) + std::abs(gy), (1 << src.bmp()->bitPerPixel) - 1));
}

// A vertical step: columns up to `edge` hold `low`, the others `high`.
TestImage step(int width, int height, int bits, int edge, uint32_t low, uint32_t high) {
    TestImage img(width, height, bits);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) img.set(x, y, x <= edge ? low : high);
    return img;
}

struct WorkedCase {
    const char* name;
    Operator op;
    int bits;
    uint32_t high;      // the step goes from 0 to this between columns 4 and 5
    uint32_t atEdge[2]; // the results at columns 4 and 5; every other interior pixel is 0
};

const WorkedCase kWorked[] = {
    {"sobel_step_100", QX_EDA_Sobel, 8, 100, {255, 255}},      // 400 clamped
    {"prewitt_step_100", QX_EDA_Prewitt, 8, 100, {255, 255}},  // 300 clamped
    {"sobel_step_10", QX_EDA_Sobel, 8, 10, {40, 40}},
    {"prewitt_step_10", QX_EDA_Prewitt, 8, 10, {30, 30}},
    {"roberts_step_10", QX_EDA_Roberts, 8, 10, {10, 10}},
    {"sobel_16bit", QX_EDA_Sobel, 16, 10000, {40000, 40000}},
    {"sobel_16bit_clamped", QX_EDA_Sobel, 16, 60000, {65535, 65535}},
    {"prewitt_12bit_clamped", QX_EDA_Prewitt, 12, 2000, {4095, 4095}},
    {"roberts_16bit", QX_EDA_Roberts, 16, 30000, {30000, 30000}},
};

class GradientWorked : public ::testing::TestWithParam<WorkedCase> {};

TEST_P(GradientWorked, StepGivesItsMagnitudeAtTheStepOnly) {
    const WorkedCase& c = GetParam();
    const TestImage src = step(10, 6, c.bits, 4, 0, c.high);
    TestImage dst(10, 6, c.bits);
    ASSERT_EQ(c.op(src.bmp(), dst.bmp()), 0);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 10; ++x) {
            const bool border = x == 0 || y == 0 || x == 9 || y == 5;
            const uint32_t want = border ? unwritten(dst) : x == 4 ? c.atEdge[0] : x == 5 ? c.atEdge[1] : 0;
            ASSERT_EQ(dst.at(x, y), want) << "at " << x << "," << y;
        }
}

INSTANTIATE_TEST_SUITE_P(Edges, GradientWorked, ::testing::ValuesIn(kWorked),
                         [](const auto& info) { return std::string(info.param.name); });

struct OperatorCase {
    const char* name;
    Operator op;
    const Kernels* kernels;
};
const OperatorCase kOperators[] = {
    {"sobel", QX_EDA_Sobel, &kSobel}, {"prewitt", QX_EDA_Prewitt, &kPrewitt}, {"roberts", QX_EDA_Roberts, &kRoberts}};

// Random pictures of widths around the vector steps, at 8, 12 and 16 bits, on odd addresses.
class GradientModel : public ::testing::TestWithParam<std::tuple<OperatorCase, int, int>> {};

TEST_P(GradientModel, MatchesTheKernelTables) {
    const auto& [c, width, bits] = GetParam();
    const unsigned seed = static_cast<unsigned>(width * 31 + bits);
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    TestImage src(width, 5, bits, 1, true), dst(width + 2, 6, bits, 0, true);
    src.randomise(rng, 1u << bits);
    ASSERT_EQ(c.op(src.bmp(), dst.bmp()), 0);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < width + 2; ++x) {
            const bool interior = x >= 1 && y >= 1 && x <= width - 2 && y <= 3;
            ASSERT_EQ(dst.at(x, y), interior ? model(src, *c.kernels, x, y) : unwritten(dst)) << "at " << x << "," << y;
        }
}

INSTANTIATE_TEST_SUITE_P(Edges, GradientModel,
                         ::testing::Combine(::testing::ValuesIn(kOperators), ::testing::Values(1, 2, 3, 15, 16, 17, 33, 1921),
                                            ::testing::Values(8, 12, 16)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_w" + std::to_string(std::get<1>(info.param)) +
                                    "_b" + std::to_string(std::get<2>(info.param));
                         });

TEST(EdgesRefusals, CodesAndNothingWritten) {
    TestImage gray(8, 8, 8), gray16(8, 8, 16), colour(8, 8, 24), small(7, 8, 8), low(8, 7, 8);
    qx_bitmap_st noPixels{};
    QX_BMP_SetInfo(&noPixels, 8, 8, 8, gray.bmp()->bytePerLine, nullptr);
    qx_bitmap_st shortLine = *gray.bmp();
    shortLine.bytePerLine = 7;
    struct Row {
        const char* name;
        const qx_bitmap_st* src;
        qx_bitmap_st* dst;
        int code;
    } rows[] = {
        {"null_src", nullptr, gray.bmp(), -1},
        {"null_dst", gray.bmp(), nullptr, -1},
        {"no_pixels", &noPixels, gray.bmp(), -1},
        {"short_line", &shortLine, gray.bmp(), -4},
        {"colour_src", colour.bmp(), colour.bmp(), -3},
        {"other_depth", gray.bmp(), gray16.bmp(), -9},
        {"narrower_dst", gray.bmp(), small.bmp(), -8},
        {"lower_dst", gray.bmp(), low.bmp(), -8},
    };
    for (const OperatorCase& c : kOperators)
        for (const Row& r : rows) {
            const TestImage before16 = gray16, beforeSmall = small, beforeLow = low;
            EXPECT_EQ(c.op(r.src, r.dst), r.code) << c.name << " " << r.name;
            EXPECT_TRUE(gray16.samePixels(before16) && small.samePixels(beforeSmall) && low.samePixels(beforeLow));
        }
}

}  // namespace

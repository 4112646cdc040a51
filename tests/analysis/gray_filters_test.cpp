// The gray-level filters against naive models written from their definitions, on tables of small
// pictures, plus the worked values and the refusals.
#include <qx/analysis/filters.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <tuple>

#include "test_image.h"

namespace {

using qx_test::TestImage;

// Runs the gray-level filters on small pictures and compares their output with slow models that
// spell out the arithmetic pixel by pixel. The table in filters() pairs a filter with its model,
// and GrayFilterModel crosses that table with picture sizes, depths and alignments. There the
// destination is filled beforehand and the model writes into a copy of it, so pixels a filter must
// leave alone are compared as well. The remaining tests cover fixed values, filtering in place,
// rotation and the error codes.
constexpr uint32_t kSentinel = 0xEEEE;  // what the test pictures hold before a filter writes

uint32_t maxOf(const TestImage& img) { return (1u << img.bmp()->bitPerPixel) - 1; }

// ---- naive models ---------------------------------------------------------------------------

void modelConvolution(const TestImage& src, TestImage& dst, const float (&raw)[9]) {
    float sum = 0;
    for (float w : raw) sum += w;
    float w[9];
    // Multiplies by the reciprocal instead of dividing: the two can round differently, and the
    // truncation below can turn a last-bit difference into a whole step.
    for (int i = 0; i < 9; ++i) w[i] = raw[i] * (1.0f / sum);
    for (int y = 0; y < src.height(); ++y)
        for (int x = 0; x < src.width(); ++x) {
            if (x == 0 || y == 0 || x == src.width() - 1 || y == src.height() - 1) {
                dst.set(x, y, src.at(x, y));
                continue;
            }
            // The loop drops the fraction of each product before adding, not that of the sum:
            // low-pass on a uniform 100 gives 9 * 11 = 99, not 100. Clamping waits for the total
            // because negative weights may take the running sum outside the range.
            int s = 0;
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c) s += static_cast<int>(w[r * 3 + c] * static_cast<float>(src.at(x + c - 1, y + r - 1)));
            dst.set(x, y, static_cast<uint32_t>(std::clamp<int>(s, 0, static_cast<int>(maxOf(src)))));
        }
}

uint32_t gaussSum(double sigma, std::function<uint32_t(int)> sample, uint32_t top) {
    double s = 0;
    // The weight divides by sqrt(2 * pi * sigma), so the seven weights need not sum to 1: about
    // 0.69 at sigma 0.4, where a uniform 100 becomes 68, and about 1.33 at sigma 2.5, where 255
    // would become 339 and needs the cap.
    for (int k = -3; k <= 3; ++k) s += std::exp(-(k * k) / (2 * sigma * sigma)) / std::sqrt(2 * M_PI * sigma) * sample(k);
    return std::min(static_cast<uint32_t>(s), top);
}

void modelGaussian(const TestImage& src, TestImage& dst, double sigma) {
    const int w = src.width(), h = src.height();
    std::vector<uint32_t> t(static_cast<size_t>(w) * h);
    // The vertical pass goes first and truncates to whole samples, so a single two-dimensional sum
    // would give other results. Rows 3 to h - 4 have all seven taps; with fewer than 7 rows the
    // loop does not run.
    for (int y = 3; y <= h - 4; ++y)
        for (int x = 0; x < w; ++x) t[y * w + x] = gaussSum(sigma, [&](int k) { return src.at(x, y + k); }, maxOf(src));
    for (int y = 3; y <= h - 4; ++y)
        for (int x = 3; x <= w - 4; ++x) dst.set(x, y, gaussSum(sigma, [&](int k) { return t[y * w + x + k]; }, maxOf(src)));
}

void modelMaximum(const TestImage& src, TestImage& dst) {
    for (int y = 0; y < src.height(); ++y)
        for (int x = 0; x < src.width(); ++x) {
            uint32_t m = src.at(x, y);
            // The window reaches three pixels back but two forward, 6 x 6 in all, and is cut at
            // the picture's edges.
            for (int j = y - 3; j < y + 3; ++j)
                for (int i = x - 3; i < x + 3; ++i)
                    if (i >= 0 && j >= 0 && i < src.width() && j < src.height()) m = std::max(m, src.at(i, j));
            dst.set(x, y, m);
        }
}

void modelMedian(const TestImage& src, TestImage& dst) {
    for (int y = 1; y < src.height() - 1; ++y)
        for (int x = 1; x < src.width() - 1; ++x) {
            std::vector<uint32_t> v;
            for (int j = -1; j <= 1; ++j)
                for (int i = -1; i <= 1; ++i) v.push_back(src.at(x + i, y + j) & maxOf(src));
            // Puts the fifth smallest of the nine samples at index 4, which is the median, without
            // fully sorting the rest.
            std::nth_element(v.begin(), v.begin() + 4, v.end());
            dst.set(x, y, v[4]);
        }
}

// Unnormalised weights with sums 9, 7 and 1.7 (15 - 8 and 9.7 - 8 for the last two);
// modelConvolution scales them by the reciprocal of the sum.
constexpr float kLowPass[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
constexpr float kHighPass[9] = {-1, -1, -1, -1, 15, -1, -1, -1, -1};
constexpr float kHighBoost[9] = {-1, -1, -1, -1, 9.7f, -1, -1, -1, -1};

struct Filter {
    const char* name;
    std::function<int(const qx_bitmap_st*, qx_bitmap_st*)> run;
    std::function<void(const TestImage&, TestImage&)> model;
};

const std::vector<Filter>& filters() {
    // Built on the first call and shared afterwards. The position in the list is the test
    // parameter, so Range(0, 8) in the instantiation must follow its length, and the names may
    // hold just letters, digits and underscores because they become part of test names.
    static const std::vector<Filter> all = {
        {"LowPass", QX_Filter_LowPass, [](auto& s, auto& d) { modelConvolution(s, d, kLowPass); }},
        {"HighPass", QX_Filter_HighPass, [](auto& s, auto& d) { modelConvolution(s, d, kHighPass); }},
        {"HighBoost", QX_Filter_HighBoost, [](auto& s, auto& d) { modelConvolution(s, d, kHighBoost); }},
        {"Gaussian1", [](auto s, auto d) { return QX_Filter_Gaussian(s, d, 1.0); }, [](auto& s, auto& d) { modelGaussian(s, d, 1.0); }},
        {"Gaussian0_4", [](auto s, auto d) { return QX_Filter_Gaussian(s, d, 0.4); }, [](auto& s, auto& d) { modelGaussian(s, d, 0.4); }},
        {"Gaussian2_5", [](auto s, auto d) { return QX_Filter_Gaussian(s, d, 2.5); }, [](auto& s, auto& d) { modelGaussian(s, d, 2.5); }},
        {"Maximum", QX_Filter_Maximum, modelMaximum},
        {"Median", QX_Filter_Median, modelMedian},
    };
    return all;
}

struct Shape {
    int width, height, bitPerPixel;
    bool oddAddress;
};

// Sizes around the reach of each filter (1, 2, 3, 6, 7 pixels) and the vector widths.
const Shape kShapes[] = {
    {1, 1, 8, false},  {2, 5, 8, false},   {3, 3, 8, false},  {7, 7, 8, false},   {6, 9, 8, false},
    {17, 8, 8, false}, {33, 16, 8, false}, {40, 13, 12, true}, {9, 7, 16, false}, {18, 11, 16, true},
    {5, 1, 10, false}, {70, 9, 8, true},
};

class GrayFilterModel : public ::testing::TestWithParam<std::tuple<size_t, Shape>> {};

TEST_P(GrayFilterModel, MatchesNaiveModel) {
    const Filter& f = filters()[std::get<0>(GetParam())];
    const Shape shape = std::get<1>(GetParam());
    const unsigned seed = static_cast<unsigned>(shape.width * 7919 + shape.height * 31 + shape.bitPerPixel);
    SCOPED_TRACE(std::string(f.name) + " seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    // The source has 3 bytes of line padding and the destination 1, with opposite address parity,
    // so a filter that reuses one picture's line length or alignment for the other fails.
    TestImage src(shape.width, shape.height, shape.bitPerPixel, 3, shape.oddAddress);
    src.randomise(rng, 1u << shape.bitPerPixel);
    // A larger destination: pixels beyond the source and those a filter leaves must keep the sentinel.
    TestImage dst(shape.width + 2, shape.height + 1, shape.bitPerPixel, 1, !shape.oddAddress);
    dst.fill(kSentinel & maxOf(dst));
    // Copied after the fill, so whatever the model does not write is expected to hold the sentinel
    // still.
    TestImage expected = dst;
    f.model(src, expected);
    ASSERT_EQ(0, f.run(src.bmp(), dst.bmp()));
    for (int y = 0; y < dst.height(); ++y)
        for (int x = 0; x < dst.width(); ++x) ASSERT_EQ(expected.at(x, y), dst.at(x, y)) << "at " << x << ", " << y;
}

INSTANTIATE_TEST_SUITE_P(Table, GrayFilterModel,
                         ::testing::Combine(::testing::Range<size_t>(0, 8), ::testing::ValuesIn(kShapes)),
                         [](const auto& info) {
                             const Shape s = std::get<1>(info.param);
                             return std::string(filters()[std::get<0>(info.param)].name) + "_" + std::to_string(s.width) +
                                    "x" + std::to_string(s.height) + "_" + std::to_string(s.bitPerPixel) + "bit" +
                                    (s.oddAddress ? "_odd" : "");
                         });

// Uniform 8-bit pictures: value inside and on the border, as the convolutions define them.
struct Worked {
    const char* filter;
    int (*run)(const qx_bitmap_st*, qx_bitmap_st*);
    uint32_t value, inside;
};

TEST(GrayFilters, WorkedValuesOfTheConvolutions) {
    // High-pass 100: the centre gives 15 * 100 / 7 = 214.28, cut to 214, and the eight neighbours
    // give -14 each, so 214 - 112 = 102. High-pass 255 reaches 546 - 288 = 258 and is clamped to
    // 255. High-boost 100: 570 - 8 * 58 = 106.
    const Worked cases[] = {
        {"low-pass 100", QX_Filter_LowPass, 100, 99},     {"low-pass 9", QX_Filter_LowPass, 9, 9},
        {"low-pass 255", QX_Filter_LowPass, 255, 252},    {"high-pass 100", QX_Filter_HighPass, 100, 102},
        {"high-pass 7", QX_Filter_HighPass, 7, 7},        {"high-pass 255", QX_Filter_HighPass, 255, 255},
        {"high-boost 100", QX_Filter_HighBoost, 100, 106},
    };
    for (const Worked& c : cases) {
        SCOPED_TRACE(c.filter);
        TestImage src(5, 4, 8), dst(5, 4, 8);
        src.fill(c.value);
        ASSERT_EQ(0, c.run(src.bmp(), dst.bmp()));
        EXPECT_EQ(c.inside, dst.at(2, 1));
        EXPECT_EQ(c.value, dst.at(0, 0));
        EXPECT_EQ(c.value, dst.at(4, 2));
    }
}

TEST(GrayFilters, GaussianInPlaceEqualsCopy) {
    std::mt19937 rng(11);
    TestImage img(23, 19, 8);
    img.randomise(rng, 256);
    TestImage copy = img, out = img;
    ASSERT_EQ(0, QX_Filter_Gaussian(copy.bmp(), out.bmp(), 1.3));
    ASSERT_EQ(0, QX_Filter_Gaussian(img.bmp(), img.bmp(), 1.3));
    EXPECT_TRUE(img.samePixels(out));
}

// Pictures tall enough for many batches of rows and wide enough for whole vector blocks, filtered
// onto themselves: the rows still to be read must survive the rows already written.
TEST(GrayFilters, GaussianInPlaceOnLargerPicturesMatchesTheModel) {
    std::mt19937 rng(12);
    // Sigma 0.1 gives a centre weight of about 1.26, so bright samples also run into the cap.
    for (const auto& [width, height, bits] : {std::tuple{100, 37, 8}, {77, 18, 8}, {100, 37, 12}})
        for (double sigma : {1.0, 0.1}) {
            SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height) + " " + std::to_string(bits) +
                         " bits, sigma " + std::to_string(sigma));
            TestImage img(width, height, bits);
            img.randomise(rng, 1u << bits);
            TestImage expected = img;
            modelGaussian(img, expected, sigma);
            ASSERT_EQ(0, QX_Filter_Gaussian(img.bmp(), img.bmp(), sigma));
            EXPECT_TRUE(img.samePixels(expected));
        }
}

TEST(GrayFilters, MaximumSpreadsOnePixelOverItsWindow) {
    TestImage src(20, 20, 8), dst(20, 20, 8);
    src.fill(0);
    src.set(10, 10, 255);
    ASSERT_EQ(0, QX_Filter_Maximum(src.bmp(), dst.bmp()));
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) {
            // A window from x - 3 to x + 2 contains 10 for x from 8 to 13, and likewise for y.
            const bool inSquare = x >= 8 && x <= 13 && y >= 8 && y <= 13;
            EXPECT_EQ(inSquare ? 255u : 0u, dst.at(x, y)) << x << ", " << y;
        }
}

TEST(GrayFilters, MedianRemovesSaltAndPepper) {
    TestImage src(12, 10, 8), dst(12, 10, 8);
    src.fill(90);
    // No 3 x 3 window holds more than two of these spots, so at least seven of its nine samples
    // are 90 and so is the median.
    const int noise[][2] = {{3, 3}, {7, 2}, {5, 6}, {9, 8}, {1, 5}};
    for (int i = 0; i < 5; ++i) src.set(noise[i][0], noise[i][1], i % 2 ? 0 : 255);
    dst.fill(17);
    ASSERT_EQ(0, QX_Filter_Median(src.bmp(), dst.bmp()));
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 12; ++x) {
            const bool border = x == 0 || y == 0 || x == 11 || y == 9;
            EXPECT_EQ(border ? 17u : 90u, dst.at(x, y)) << x << ", " << y;
        }
}

TEST(GrayFilters, RotationByRightAnglesAndZero) {
    TestImage src(8, 6, 8), dst(8, 6, 8);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x) src.set(x, y, static_cast<uint32_t>(y * 8 + x));
    ASSERT_EQ(0, QX_Filter_Rotation(src.bmp(), dst.bmp(), 0.0));
    EXPECT_TRUE(src.samePixels(dst));

    // 90 degrees clockwise: right of the destination centre comes from above the source centre.
    TestImage square(8, 8, 16), turned(8, 8, 16);
    square.fill(0);
    // For dst (5, 4) the offset from the centre is (1, 0); turned back by 90 degrees it becomes
    // (0, -1), which is src (4, 3).
    square.set(4, 3, 1000);  // the centre is (4, 4)
    ASSERT_EQ(0, QX_Filter_Rotation(square.bmp(), turned.bmp(), 90.0));
    EXPECT_EQ(1000u, turned.at(5, 4));

    // Positions outside the source become 0, whatever the destination size.
    TestImage wide(20, 3, 8);
    wide.fill(kSentinel & 0xFF);
    ASSERT_EQ(0, QX_Filter_Rotation(src.bmp(), wide.bmp(), 0.0));
    EXPECT_EQ(0u, wide.at(0, 0));
    EXPECT_EQ(src.at(0, 1), wide.at(6, 0));  // dst (6, 0) -> src (0, 1.5)
}

TEST(GrayFilters, RotationMatchesItsDefinition) {
    std::mt19937 rng(5);
    TestImage src(13, 9, 8), dst(11, 15, 8);
    src.randomise(rng, 256);
    for (double angle : {30.0, -47.5, 180.0, 1e9}) {
        ASSERT_EQ(0, QX_Filter_Rotation(src.bmp(), dst.bmp(), angle));
        // Destination pixels are traced back to the source, hence the negative angle.
        const double t = -angle * M_PI / 180, c = std::cos(t), s = std::sin(t);
        for (int y = 0; y < dst.height(); ++y)
            for (int x = 0; x < dst.width(); ++x) {
                const double dx = x - dst.width() * 0.5, dy = y - dst.height() * 0.5;
                const double fx = dx * c - dy * s + src.width() * 0.5, fy = dx * s + dy * c + src.height() * 0.5;
                // The cast below truncates towards zero, so -0.5 becomes 0: positions less than
                // one pixel left of or above the source still count as inside and read its first
                // column or row.
                const bool inside = fx > -1 && fy > -1 && fx < src.width() && fy < src.height();
                const uint32_t want = inside ? src.at(static_cast<int>(fx), static_cast<int>(fy)) : 0;
                ASSERT_EQ(want, dst.at(x, y)) << angle << " at " << x << ", " << y;
            }
    }
}

TEST(GrayFilters, RefusalsLeaveTheDestinationAlone) {
    TestImage gray(10, 10, 8), gray16(10, 10, 12), colour(10, 10, 24), small(9, 10, 8), dst(10, 10, 8);
    // Copies the header alone, so broken points at the pixels of dst, and a filter that wrote
    // through it would change what is compared with before.
    qx_bitmap_st broken = *dst.bmp();
    broken.bytePerLine = 9;  // shorter than the row's pixels
    dst.fill(0x42);
    const TestImage before = dst;
    for (const Filter& f : filters()) {
        SCOPED_TRACE(f.name);
        // The Gaussian entries are recognised by the prefix of their name; they report colour
        // input as -999 instead of -3.
        const bool gaussian = std::string(f.name).rfind("Gaussian", 0) == 0;
        EXPECT_EQ(-1, f.run(nullptr, dst.bmp()));
        EXPECT_EQ(-1, f.run(gray.bmp(), nullptr));
        EXPECT_EQ(-4, f.run(gray.bmp(), &broken));
        EXPECT_EQ(gaussian ? -999 : -3, f.run(colour.bmp(), dst.bmp()));
        EXPECT_EQ(-9, f.run(gray16.bmp(), dst.bmp()));
        EXPECT_EQ(-8, f.run(gray.bmp(), small.bmp()));
        EXPECT_TRUE(dst.samePixels(before));
    }
    EXPECT_EQ(-3, QX_Filter_Rotation(colour.bmp(), dst.bmp(), 10));
    EXPECT_EQ(-9, QX_Filter_Rotation(gray16.bmp(), dst.bmp(), 10));
    // NaN compares false with everything, so a plain sigma <= 0 check would let it through.
    for (double sigma : {0.0, -1.0, double(NAN), double(INFINITY)}) EXPECT_EQ(-2, QX_Filter_Gaussian(gray.bmp(), dst.bmp(), sigma));
    EXPECT_TRUE(dst.samePixels(before));
}

}  // namespace

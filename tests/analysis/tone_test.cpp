// The tone operations: worked values, naive models written from the definitions on random
// pictures of widths around the vector steps and depths of 8 to 16 bits, in-place calls, refusals.
#include <qx/analysis/tone.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "test_image.h"

namespace {

using qx_test::TestImage;

// Runs the tone calls (histogram, equalization, contrast stretching, brightness, sharpening) in
// three stages. Small pictures with hand-worked results come first. Then the model functions
// compute the expected picture one pixel at a time, and a parameterized test compares the
// library's output with theirs over several widths and depths. Last, a table of bad arguments
// checks the return codes and that a refused call leaves the destination as it was. The histogram
// and lookup models cut samples to the depth of the picture with top(); the sharpening model takes
// them whole.
uint32_t top(const TestImage& img) { return (1u << img.bmp()->bitPerPixel) - 1; }

// Samples are taken row by row, left to right. The iterator is not checked against the end, so the
// list must hold at least width * height values.
TestImage picture(int width, int height, int bits, std::initializer_list<uint32_t> samples) {
    TestImage img(width, height, bits);
    auto it = samples.begin();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) img.set(x, y, *it++);
    return img;
}

// ---- worked values ----------------------------------------------------------------------------

TEST(Histogram, CountsEveryLevelByItsLowBits) {
    const TestImage img = picture(2, 2, 8, {0, 0, 5, 255});
    // The counters start at 99, so a call that added to them without clearing them first would
    // fail at the levels the picture lacks, where 0 is expected.
    std::vector<uint32_t> hist(256, 99);
    ASSERT_EQ(QX_CBR_Histogram(img.bmp(), hist.data()), 0);
    for (int v = 0; v < 256; ++v) EXPECT_EQ(hist[v], v == 0 ? 2u : v == 5 || v == 255 ? 1u : 0u) << v;
    // 12 bits: 4096 counters, a sample with bits above the depth counts at its low bits.
    const TestImage deep = picture(3, 1, 12, {4095, 0xF001, 1});
    // One counter more than the 4096 levels of 12 bits, as a guard behind the last one.
    std::vector<uint32_t> h12(4097, 99);
    ASSERT_EQ(QX_CBR_Histogram(deep.bmp(), h12.data()), 0);
    // 0xF001 & 0xFFF is 1, so that sample joins the plain 1 and the level counts two.
    EXPECT_EQ(h12[1], 2u);
    EXPECT_EQ(h12[4095], 1u);
    EXPECT_EQ(h12[4096], 99u);  // past the counters of the depth: untouched
}

TEST(Equalize, HalfAndHalfPicture) {
    TestImage img(8, 4, 8), out(8, 4, 8);
    // 16 pixels at level 10 and 16 at level 20. The running count times 255 / 32, plus 0.5, is
    // 128.0 for 16 pixels and 255.5 for 32, cut to 128 and 255.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) img.set(x, y, y < 2 ? 10 : 20);
    ASSERT_EQ(QX_CBR_EqualizeHistogram(img.bmp(), out.bmp()), 0);
    EXPECT_EQ(out.at(0, 0), 128u);
    EXPECT_EQ(out.at(7, 3), 255u);
}

// Levels 50 .. 149, four pixels each.
TestImage evenlySpread(int bits) {
    // Each level fills one column of four pixels, so of the 400 pixels each level holds exactly 1
    // %.
    TestImage img(100, 4, bits);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 100; ++x) img.set(x, y, 50 + x);
    return img;
}

// At 1 % a level, the lower limit is the fifth level from below, 54 (50 to 54), and the upper one
// the fifth from above, 145. The 91 steps between them are spread over the output range: level 100
// gives 46 * 255 / 91 = 128.9, cut to 128.
TEST(ContrastStretching, FivePercentSaturatedAtEachEnd) {
    const TestImage src = evenlySpread(8);
    TestImage out(100, 4, 8);
    ASSERT_EQ(QX_CBR_ContrastStretching(src.bmp(), out.bmp()), 0);
    for (int x = 0; x < 100; ++x) {
        const int level = 50 + x;
        // Level 145 is the upper limit itself and still goes through the scaling. The float
        // quotient 255 / 91 times 91 lands just under 255, and the cast cuts it to 254; levels
        // above the limit get 255 directly.
        const uint32_t want = level <= 54 ? 0 : level == 145 ? 254 : level > 145 ? 255 : static_cast<uint32_t>((level - 54) * (255.0f / 91));
        ASSERT_EQ(out.at(x, 2), want) << "level " << level;
    }
    // The output range follows the destination's depth, not the source's. Column 4 is level 54,
    // the lower limit. Column 95 is level 145, where float rounding may give 65534 or 65535.
    // Column 99 lies above the limit and gets the full 65535.
    TestImage wide(100, 4, 16);
    ASSERT_EQ(QX_CBR_ContrastStretching(src.bmp(), wide.bmp()), 0);
    EXPECT_EQ(wide.at(4, 0), 0u);
    EXPECT_GE(wide.at(95, 0), 65534u);
    EXPECT_EQ(wide.at(99, 0), 65535u);
}

// With one level, both limits fall on 777 and the span between them is zero. The result has to be
// 0 without dividing by that span.
TEST(ContrastStretching, UniformPictureBecomesZero) {
    TestImage src(5, 3, 12), out(5, 3, 12);
    src.fill(777);
    ASSERT_EQ(QX_CBR_ContrastStretching(src.bmp(), out.bmp()), 0);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) EXPECT_EQ(out.at(x, y), 0u);
}

// The extreme offsets do not fit a plain int sum: 100 + INT_MAX overflows, and INT_MIN has no
// positive counterpart in int. The offsets of -65535 and 65535 on 16 bits land exactly on the ends
// of the range.
TEST(Brightness, ClampsAtBothEndsForAnyOffset) {
    struct Case {
        int bits;
        uint32_t sample;
        int delta;
        uint32_t want;
    } cases[] = {{8, 240, 30, 255},         {8, 20, -30, 0},         {12, 4080, 30, 4095},   {8, 100, 0, 100},
                 {8, 100, INT_MAX, 255},     {8, 100, INT_MIN, 0},    {16, 65000, INT_MAX, 65535},
                 {16, 5, INT_MIN + 1, 0},    {16, 65535, -65535, 0},  {16, 0, 65535, 65535}};
    for (const Case& c : cases) {
        TestImage src(3, 2, c.bits), out(3, 2, c.bits);
        src.fill(c.sample);
        ASSERT_EQ(QX_CBR_AdjustBrightness(src.bmp(), out.bmp(), c.delta), 0);
        EXPECT_EQ(out.at(1, 1), c.want) << c.bits << " bits, " << c.sample << " + " << c.delta;
    }
}

// The centre counts five times and its four direct neighbours are subtracted. On the flat picture
// that is 5 * 90 - 4 * 90 = 90. The dot gives 500, clamped to 255, and the pixels beside it give
// -100, clamped to 0.
TEST(Sharping, UniformStaysAndADotSaturates) {
    TestImage flat(6, 5, 8), out(6, 5, 8);
    flat.fill(90);
    ASSERT_EQ(QX_CBR_Sharping(flat.bmp(), out.bmp()), 0);
    EXPECT_TRUE(out.samePixels(flat));
    TestImage dot(7, 7, 8);
    dot.fill(0);
    dot.set(3, 3, 100);
    ASSERT_EQ(QX_CBR_Sharping(dot.bmp(), dot.bmp()), 0);  // in place
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 7; ++x) EXPECT_EQ(dot.at(x, y), x == 3 && y == 3 ? 255u : 0u) << x << "," << y;
}

// ---- models -----------------------------------------------------------------------------------

std::vector<uint64_t> modelHistogram(const TestImage& src) {
    std::vector<uint64_t> h(top(src) + 1, 0);
    for (int y = 0; y < src.height(); ++y)
        for (int x = 0; x < src.width(); ++x) ++h[src.at(x, y) & top(src)];
    return h;
}

// lut is any callable from a masked level to an output sample, so tables and lambdas share this
// loop.
template <class Lut> void modelLookup(const TestImage& src, TestImage& dst, Lut lut) {
    for (int y = 0; y < src.height(); ++y)
        for (int x = 0; x < src.width(); ++x) dst.set(x, y, lut(src.at(x, y) & top(src)));
}

void modelEqualize(const TestImage& src, TestImage& dst) {
    const auto h = modelHistogram(src);
    // The results are compared for equality, so the model keeps to float and to this order: the
    // quotient is rounded first and multiplied afterwards. Wider arithmetic could cut to a
    // neighbouring level.
    const float scale = static_cast<float>(top(src)) / static_cast<float>(src.width() * src.height());
    std::vector<uint32_t> lut(h.size());
    uint64_t c = 0;
    // The level's own pixels are added before its entry is computed, so the entry of the highest
    // occupied level stands for the whole picture.
    for (size_t i = 0; i < h.size(); ++i) c += h[i], lut[i] = static_cast<uint32_t>(static_cast<float>(c) * scale + 0.5f);
    modelLookup(src, dst, [&](uint32_t v) { return lut[v]; });
}

void modelStretch(const TestImage& src, TestImage& dst) {
    const auto h = modelHistogram(src);
    const float total = static_cast<float>(src.width() * src.height());
    int lo = 0, hi = static_cast<int>(top(src));
    // lo becomes the first level at which the running share reaches 5 %, hi the same from the top.
    // Both loops end inside the table because the full sum is 100 %. In a picture of 1 x 7 one
    // pixel is already 14 %, so the limits are the lowest and highest occupied levels.
    for (uint64_t acc = h[0]; static_cast<float>(acc) * 100 / total < 5.0f;) acc += h[++lo];
    for (uint64_t acc = h[hi]; static_cast<float>(acc) * 100 / total < 5.0f;) acc += h[--hi];
    const int maxOut = static_cast<int>(top(dst));
    // Less than 5 % of the pixels lie below lo, so more than 95 % lie at or above it and hi cannot
    // fall below lo. They can be equal, and that case is taken out before the division.
    modelLookup(src, dst, [&](uint32_t v) -> uint32_t {
        const int i = static_cast<int>(v);
        if (i < lo) return 0;
        if (i > hi) return maxOut;
        return hi == lo ? 0 : static_cast<uint32_t>(static_cast<float>(i - lo) * (static_cast<float>(maxOut) / static_cast<float>(hi - lo)));
    });
}

void modelSharpen(const TestImage& src, TestImage& dst) {
    for (int y = 0; y < src.height(); ++y)
        for (int x = 0; x < src.width(); ++x) {
            // Border pixels lack a neighbour and are copied. Pictures one or two pixels wide are
            // therefore copied whole.
            if (x == 0 || y == 0 || x == src.width() - 1 || y == src.height() - 1) {
                dst.set(x, y, src.at(x, y));
                continue;
            }
            // The first operand makes the whole chain signed 64-bit. In the unsigned type of the
            // samples, a negative result would wrap and be clamped to the top instead of 0.
            const int64_t v = 5 * int64_t{src.at(x, y)} - src.at(x, y - 1) - src.at(x, y + 1) - src.at(x - 1, y) - src.at(x + 1, y);
            dst.set(x, y, static_cast<uint32_t>(std::clamp<int64_t>(v, 0, top(src))));
        }
}

// Random pictures with a narrow spread (so stretching has work to do) and samples at the ends;
// 12-bit pictures also carry bits above their depth.
class ToneModel : public ::testing::TestWithParam<std::tuple<int, int>> {
protected:
    TestImage source(unsigned salt) const {
        const auto [width, bits] = GetParam();
        std::mt19937 rng(static_cast<unsigned>(width * 101 + bits) + salt);
        TestImage img(width, 7, bits, 1, true);
        const uint32_t limit = 1u << bits;
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < width; ++x) {
                // For 8 bits this gives 85 to 169, the middle third of the range.
                uint32_t v = limit / 3 + rng() % (limit / 3);
                // About one sample in eighteen goes to each end, 5.6 % and so close to the 5 % cut
                // of the stretching. The limits thus fall on an end or inside the middle band,
                // depending on the picture.
                if (rng() % 9 == 0) v = rng() % 2 ? limit - 1 : 0;
                // Bits 12 and 13 lie above the depth; the low 12 bits, and so the level, stay the
                // same.
                if (bits == 12 && rng() % 5 == 0) v |= 0x3000;
                img.set(x, y, v);
            }
        return img;
    }
};

TEST_P(ToneModel, MatchesTheDefinitions) {
    const auto [width, bits] = GetParam();
    SCOPED_TRACE("width " + std::to_string(width) + ", " + std::to_string(bits) + " bits");
    const TestImage src = source(0);
    {
        std::vector<uint32_t> hist(1u << bits);
        ASSERT_EQ(QX_CBR_Histogram(src.bmp(), hist.data()), 0);
        const auto want = modelHistogram(src);
        for (size_t v = 0; v < want.size(); ++v) ASSERT_EQ(hist[v], want[v]) << "level " << v;
    }
    TestImage out(width, 7, bits), want(width, 7, bits);
    ASSERT_EQ(QX_CBR_EqualizeHistogram(src.bmp(), out.bmp()), 0);
    modelEqualize(src, want);
    EXPECT_TRUE(out.samePixels(want)) << "equalise";
    for (int outBits : {8, 16}) {
        TestImage o(width, 7, outBits), w(width, 7, outBits);
        ASSERT_EQ(QX_CBR_ContrastStretching(src.bmp(), o.bmp()), 0);
        modelStretch(src, w);
        EXPECT_TRUE(o.samePixels(w)) << "stretch to " << outBits;
    }
    // 70000 exceeds even the 16-bit range and drives every pixel to an end, while -3 and 17 clip
    // just the samples near one.
    for (int delta : {-70000, -1000, -3, 0, 17, 4000, 70000}) {
        ASSERT_EQ(QX_CBR_AdjustBrightness(src.bmp(), out.bmp(), delta), 0);
        modelLookup(src, want, [](uint32_t) { return 0u; });
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < width; ++x)
                want.set(x, y, static_cast<uint32_t>(std::clamp<int64_t>(int64_t{src.at(x, y) & top(src)} + delta, 0, top(src))));
        EXPECT_TRUE(out.samePixels(want)) << "brightness " << delta;
    }
    ASSERT_EQ(QX_CBR_Sharping(src.bmp(), out.bmp()), 0);
    modelSharpen(src, want);
    EXPECT_TRUE(out.samePixels(want)) << "sharpen";
    // Each result needs the original samples of the row above, so a call in place must keep them
    // after that row has been overwritten.
    TestImage inPlace = src;
    ASSERT_EQ(QX_CBR_Sharping(inPlace.bmp(), inPlace.bmp()), 0);
    EXPECT_TRUE(inPlace.samePixels(want)) << "sharpen in place";
}

INSTANTIATE_TEST_SUITE_P(Tone, ToneModel,
                         ::testing::Combine(::testing::Values(1, 2, 3, 15, 16, 17, 33, 1921), ::testing::Values(8, 12, 16)),
                         [](const auto& info) {
                             // Names such as w33_b12: gtest wants them unique and made of letters,
                             // digits and underscores.
                             return "w" + std::to_string(std::get<0>(info.param)) + "_b" + std::to_string(std::get<1>(info.param));
                         });

// The point operations in place.
TEST(Tone, PointOperationsInPlace) {
    std::mt19937 rng(5);
    TestImage src(33, 5, 8);
    src.randomise(rng, 256);
    // Both limits and the equalizing table depend on the whole picture, so in place the counting
    // has to end before the first write. src stays as it was for the models.
    TestImage a = src, b = src, want(33, 5, 8);
    ASSERT_EQ(QX_CBR_EqualizeHistogram(a.bmp(), a.bmp()), 0);
    modelEqualize(src, want);
    EXPECT_TRUE(a.samePixels(want));
    ASSERT_EQ(QX_CBR_ContrastStretching(b.bmp(), b.bmp()), 0);
    modelStretch(src, want);
    EXPECT_TRUE(b.samePixels(want));
}

// ---- refusals ---------------------------------------------------------------------------------

TEST(ToneRefusals, CodesAndNothingWritten) {
    TestImage gray(6, 4, 8), gray16(6, 4, 16), colour(6, 4, 24), narrow(5, 4, 8), low(6, 3, 8), dst(6, 4, 8);
    using Pair = int (*)(const qx_bitmap_st*, qx_bitmap_st*);
    // One signature for all four lets a single loop run them; the lambda has no capture, so it
    // converts to the plain pointer, with the offset held at 5.
    const std::pair<const char*, Pair> ops[] = {
        {"equalise", QX_CBR_EqualizeHistogram},
        {"stretch", QX_CBR_ContrastStretching},
        {"brightness", [](const qx_bitmap_st* s, qx_bitmap_st* d) { return QX_CBR_AdjustBrightness(s, d, 5); }},
        {"sharpen", QX_CBR_Sharping},
    };
    struct Row {
        const char* name;
        const qx_bitmap_st* src;
        TestImage* dst;
        int code, stretchCode;  // stretching accepts another depth
    } rows[] = {
        {"null_src", nullptr, &dst, -1, -1},          {"null_dst", gray.bmp(), nullptr, -1, -1},
        {"colour_src", colour.bmp(), &dst, -3, -3},   {"colour_dst", gray.bmp(), &colour, -9, -3},
        {"other_depth", gray.bmp(), &gray16, -9, 0},  {"narrow_dst", gray.bmp(), &narrow, -8, -8},
        {"low_dst", gray.bmp(), &low, -8, -8},
    };
    for (const auto& [name, op] : ops)
        for (const Row& r : rows) {
            // Stretching is told apart by its address. It takes gray8 to gray16 and returns 0
            // where the others refuse with -9, and it reports a colour destination as -3.
            const bool stretching = op == QX_CBR_ContrastStretching;
            const int code = stretching ? r.stretchCode : r.code;
            if (!r.dst) {
                EXPECT_EQ(op(r.src, nullptr), code) << name << " " << r.name;
                continue;
            }
            // Taken anew before each call, since the destinations are shared by all rows and the
            // accepted stretching writes into gray16.
            const TestImage before = *r.dst;
            EXPECT_EQ(op(r.src, r.dst->bmp()), code) << name << " " << r.name;
            if (code < 0) {
                EXPECT_TRUE(r.dst->samePixels(before)) << name << " " << r.name;
            }
        }
    std::vector<uint32_t> hist(256);
    EXPECT_EQ(QX_CBR_Histogram(gray.bmp(), nullptr), -1);
    EXPECT_EQ(QX_CBR_Histogram(nullptr, hist.data()), -1);
    EXPECT_EQ(QX_CBR_Histogram(colour.bmp(), hist.data()), -3);
}

}  // namespace

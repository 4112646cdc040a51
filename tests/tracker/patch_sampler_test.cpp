// The appearance tracker's resampling: whole pixels at scale 1, means of the pixels covered when
// shrinking, the edge repeated beyond the frame, and grey and 32-bit frames read in place.
#include "v4/patch_sampler.h"

#include <gtest/gtest.h>

#include <vector>

namespace qx::tracker {
namespace {

// A 6 x 4 frame whose pixel (x, y) has blue 10 x + y, green 100 + x, red 200 - y (padding 2 bytes a row).
struct SmallFrame {
    static constexpr int kWidth = 6, kHeight = 4;
    std::vector<uint8_t> bytes;
    FrameView view;
    explicit SmallFrame(int bytesPerPixel) {
        const int64_t stride = kWidth * bytesPerPixel + 2;
        bytes.assign(static_cast<size_t>(stride) * kHeight, 0);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                uint8_t* p = &bytes[static_cast<size_t>(y * stride + x * bytesPerPixel)];
                p[0] = static_cast<uint8_t>(10 * x + y);
                if (bytesPerPixel > 1) {
                    p[1] = static_cast<uint8_t>(100 + x);
                    p[2] = static_cast<uint8_t>(200 - y);
                }
            }
        view = {bytes.data(), stride, kWidth, kHeight, bytesPerPixel};
    }
};

float blue(int x, int y) { return static_cast<float>(10 * x + y); }

TEST(PatchSampler, WholePixelsAtScaleOne) {
    for (const int bpp : {1, 3, 4}) {
        const SmallFrame f(bpp);
        Patch p;
        samplePatch(f.view, {1, 1, 4, 2}, 4, 2, &p);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 4; ++x) {
                const size_t i = static_cast<size_t>(y) * 4 + x;
                EXPECT_FLOAT_EQ(blue(x + 1, y + 1), p.b[i]) << bpp << " bytes, " << x << "," << y;
                EXPECT_FLOAT_EQ(bpp == 1 ? blue(x + 1, y + 1) : 101.0f + x, p.g[i]);
                EXPECT_FLOAT_EQ(bpp == 1 ? blue(x + 1, y + 1) : 199.0f - y, p.r[i]);
            }
    }
}

TEST(PatchSampler, ShrinkingAveragesThePixelsCovered) {
    const SmallFrame f(3);
    Patch p;
    samplePatch(f.view, {0, 0, 6, 4}, 3, 2, &p);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            const float mean = (blue(2 * x, 2 * y) + blue(2 * x + 1, 2 * y) + blue(2 * x, 2 * y + 1) + blue(2 * x + 1, 2 * y + 1)) / 4;
            EXPECT_NEAR(mean, p.b[static_cast<size_t>(y) * 3 + x], 1e-4) << x << "," << y;
        }
}

TEST(PatchSampler, BeyondTheFrameTheEdgeRepeats) {
    const SmallFrame f(3);
    Patch p;
    samplePatch(f.view, {-2, -3, 3, 3}, 3, 3, &p);  // columns -2..0, rows -3..-1
    for (int x = 0; x < 3; ++x)
        for (int y = 0; y < 3; ++y) EXPECT_FLOAT_EQ(blue(0, 0), p.b[static_cast<size_t>(y) * 3 + x]);
    samplePatch(f.view, {5, 3, 2, 2}, 2, 2, &p);  // the bottom right pixel and beyond
    for (const float v : p.b) EXPECT_FLOAT_EQ(blue(5, 3), v);
}

}  // namespace
}  // namespace qx::tracker

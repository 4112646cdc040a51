// Working memory that cannot be had: Canny and the FFT report -6, leave their outputs as they were
// and work again once memory is there (release builds: the sanitizer allocators abort instead of
// failing). The sizes need more than 32 MiB at once, which the C library always maps afresh, so no
// memory freed by an earlier test can serve them under the cap.
#include <qx/analysis/edges.h>
#include <qx/analysis/fft.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <random>
#include <vector>

#include "../image/image_test_util.h"
#include "test_image.h"

namespace {

using qx_test::TestImage;

constexpr long kHeadroom = 64 << 10;  // far below what each call below needs

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define QX_SKIP_UNDER_SANITIZERS() GTEST_SKIP() << "sanitizer allocators abort instead of failing"
#else
#define QX_SKIP_UNDER_SANITIZERS() (void)0
#endif

int capped(const std::function<int()>& call) {
    image_test::AddressSpaceCap cap(kHeadroom);
    return call();
}

TEST(ExhaustedMemory, CannyReportsItAndWritesNothing) {
    QX_SKIP_UNDER_SANITIZERS();
    constexpr int kWide = 1000000;  // tables of three rows: 36 MB
    TestImage src(kWide, 4, 8), dst(kWide, 4, 8);
    std::mt19937 rng(3);
    src.randomise(rng, 256);
    const TestImage before = dst;
    const qx_rect_st roi{0, 0, kWide, 4};
    EXPECT_EQ(capped([&] { return QX_EDA_Canny(src.bmp(), dst.bmp(), &roi, 100, 50); }), -6);
    EXPECT_TRUE(dst.samePixels(before));
    EXPECT_EQ(QX_EDA_Canny(src.bmp(), dst.bmp(), &roi, 100, 50), 0);
}

TEST(ExhaustedMemory, FftReportsItAndHandsNothingOver) {
    QX_SKIP_UNDER_SANITIZERS();
    constexpr int kSide = 2048;  // 32 MB for each array of results
    const std::vector<uint8_t> data(kSide * kSide, 9);
    qx_fftResult_st r{};
    EXPECT_EQ(capped([&] { return QX_FFT(data.data(), &r, kSide, kSide); }), -6);
    EXPECT_EQ(r.real, nullptr);
    EXPECT_EQ(r.imag, nullptr);
    EXPECT_EQ(r.image, nullptr);
    ASSERT_EQ(QX_FFT(data.data(), &r, kSide, kSide), 0);
    std::free(r.real);
    std::free(r.imag);
    std::free(r.image);
}

}  // namespace

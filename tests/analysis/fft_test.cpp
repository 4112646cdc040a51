// QX_FFT against a naive DFT in long double, the constant and impulse pictures, Parseval's
// identity, and the refusals.
#include <qx/analysis/fft.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

// Owns the arrays QX_FFT hands over.
struct Spectrum {
    qx_fftResult_st r{};
    ~Spectrum() {
        std::free(r.real);
        std::free(r.imag);
        std::free(r.image);
    }
};

std::vector<uint8_t> randomPicture(int height, int width, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> p(static_cast<size_t>(height) * width);
    for (uint8_t& v : p) v = static_cast<uint8_t>(rng() % 4 == 0 ? (rng() % 2 ? 255 : 0) : rng() % 256);
    return p;
}

struct Size {
    int height, width;
};

class FftAgainstDft : public ::testing::TestWithParam<Size> {};

TEST_P(FftAgainstDft, EqualsTheDefinition) {
    const auto [h, w] = GetParam();
    const unsigned seed = static_cast<unsigned>(h * 1000 + w);
    SCOPED_TRACE("seed " + std::to_string(seed));
    const std::vector<uint8_t> data = randomPicture(h, w, seed);
    Spectrum s;
    ASSERT_EQ(QX_FFT(data.data(), &s.r, h, w), 0);
    std::vector<long double> re(data.size()), im(data.size());
    long double largest = 0;
    for (int v = 0; v < h; ++v)
        for (int u = 0; u < w; ++u) {
            long double sr = 0, si = 0;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    // The phase reduced exactly before the angle is formed.
                    const long double turns = static_cast<long double>((int64_t{u} * x % w) * h + (int64_t{v} * y % h) * w) / (int64_t{w} * h);
                    const long double a = -2.0L * 3.14159265358979323846264338327950288L * turns;
                    sr += data[y * w + x] * std::cos(a);
                    si += data[y * w + x] * std::sin(a);
                }
            re[v * w + u] = sr, im[v * w + u] = si;
            largest = std::max(largest, std::sqrt(sr * sr + si * si));
        }
    const double tolerance = 1e-9 * static_cast<double>(largest);
    for (size_t k = 0; k < data.size(); ++k) {
        ASSERT_NEAR(s.r.real[k], static_cast<double>(re[k]), tolerance) << "index " << k;
        ASSERT_NEAR(s.r.imag[k], static_cast<double>(im[k]), tolerance) << "index " << k;
        ASSERT_EQ(s.r.image[k], 0) << "index " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(Fft, FftAgainstDft,
                         ::testing::Values(Size{1, 1}, Size{1, 8}, Size{8, 1}, Size{2, 2}, Size{16, 32}, Size{32, 16},
                                           Size{1, 64}, Size{4, 128}, Size{64, 2}),
                         [](const auto& info) { return std::to_string(info.param.height) + "x" + std::to_string(info.param.width); });

TEST(Fft, ConstantPictureHasOnlyTheZeroFrequency) {
    const int h = 32, w = 64;
    const std::vector<uint8_t> data(h * w, 7);
    Spectrum s;
    ASSERT_EQ(QX_FFT(data.data(), &s.r, h, w), 0);
    for (int k = 0; k < h * w; ++k) {
        ASSERT_NEAR(s.r.real[k], k == 0 ? 7.0 * h * w : 0.0, 1e-9 * 7 * h * w) << k;
        ASSERT_NEAR(s.r.imag[k], 0.0, 1e-9 * 7 * h * w) << k;
    }
}

TEST(Fft, ImpulseAtTheOriginIsFlat) {
    const int h = 16, w = 256;
    std::vector<uint8_t> data(h * w, 0);
    data[0] = 1;
    Spectrum s;
    ASSERT_EQ(QX_FFT(data.data(), &s.r, h, w), 0);
    for (int k = 0; k < h * w; ++k) {
        ASSERT_NEAR(s.r.real[k], 1.0, 1e-12) << k;
        ASSERT_NEAR(s.r.imag[k], 0.0, 1e-12) << k;
    }
}

TEST(Fft, ParsevalHoldsOnALargeRandomPicture) {
    const int n = 512;
    const std::vector<uint8_t> data = randomPicture(n, n, 512);
    Spectrum s;
    ASSERT_EQ(QX_FFT(data.data(), &s.r, n, n), 0);
    long double space = 0, frequency = 0;
    for (size_t k = 0; k < data.size(); ++k) {
        space += static_cast<long double>(data[k]) * data[k];
        frequency += static_cast<long double>(s.r.real[k]) * s.r.real[k] + static_cast<long double>(s.r.imag[k]) * s.r.imag[k];
    }
    EXPECT_NEAR(static_cast<double>(frequency / (n * n)), static_cast<double>(space), 1e-9 * static_cast<double>(space));
}

TEST(FftRefusals, CodesAndResultUntouched) {
    const std::vector<uint8_t> data(64, 1);
    qx_fftResult_st r{};
    struct Row {
        const char* name;
        const uint8_t* data;
        qx_fftResult_st* result;
        int height, width, code;
    } rows[] = {
        {"null_data", nullptr, &r, 8, 8, -1},
        {"null_result", data.data(), nullptr, 8, 8, -1},
        {"zero_height", data.data(), &r, 0, 8, -2},
        {"negative_width", data.data(), &r, 8, -8, -2},
        {"width_3", data.data(), &r, 1, 3, -2},
        {"height_6", data.data(), &r, 6, 8, -2},
        {"height_int_min", data.data(), &r, INT32_MIN, 1, -2},
        {"product_too_large", data.data(), &r, 1 << 30, 1 << 30, -2},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(QX_FFT(row.data, row.result, row.height, row.width), row.code) << row.name;
        EXPECT_EQ(r.real, nullptr);
        EXPECT_EQ(r.imag, nullptr);
        EXPECT_EQ(r.image, nullptr);
    }
}

}  // namespace

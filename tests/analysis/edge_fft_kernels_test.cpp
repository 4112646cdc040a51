// The fast edge and FFT kernels against their scalar twins, over widths around the vector steps
// and edge-biased samples.
#include "kernels/edge_kernels.h"
#include "kernels/fft_kernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace qx::analysis {
namespace {

const int kWidths[] = {3, 4, 15, 16, 17, 31, 33, 64, 65, 1921};

struct Depth {
    int bytes;
    uint32_t limit;
};
const Depth kDepths[] = {{1, 256}, {2, 1u << 12}, {2, 1u << 16}};

// Rows of samples with one spare byte in front (odd addresses), a quarter pushed to the ends.
std::vector<std::vector<uint8_t>> sampleRows(int width, const Depth& d, int count, std::mt19937& rng) {
    std::vector<std::vector<uint8_t>> rows;
    for (int r = 0; r < count; ++r) {
        std::vector<uint8_t> row(static_cast<size_t>(width) * d.bytes + 1);
        for (int x = 0; x < width; ++x) {
            uint32_t v = rng() % d.limit;
            if (v % 4 == 0) v = v % 8 ? d.limit - 1 : 0;
            std::memcpy(row.data() + 1 + x * d.bytes, &v, d.bytes);
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

class EdgeTwins : public ::testing::TestWithParam<std::tuple<int, Depth>> {
protected:
    int width() const { return std::get<0>(GetParam()); }
    Depth depth() const { return std::get<1>(GetParam()); }
};

TEST_P(EdgeTwins, Gradients) {
    const unsigned seed = static_cast<unsigned>(width() * 13 + depth().limit);
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    const auto rows = sampleRows(width(), depth(), 3, rng);
    const uint8_t *a = rows[0].data() + 1, *r = rows[1].data() + 1, *b = rows[2].data() + 1;
    const int32_t maxValue = static_cast<int32_t>(depth().limit - 1);
    for (GradientOperator op : {GradientOperator::sobel, GradientOperator::prewitt, GradientOperator::roberts}) {
        std::vector<uint8_t> f(static_cast<size_t>(width()) * depth().bytes, 0x5A), s = f;
        fast::gradientRow(op, a, r, b, f.data(), width(), depth().bytes, maxValue);
        scalar::gradientRow(op, a, r, b, s.data(), width(), depth().bytes, maxValue);
        EXPECT_EQ(f, s) << "operator " << static_cast<int>(op);
    }
    std::vector<int32_t> fx(width(), 7), fy = fx, fm = fx, sx = fx, sy = fx, sm = fx;
    fast::sobelRow(a, r, b, fx.data(), fy.data(), fm.data(), width(), depth().bytes);
    scalar::sobelRow(a, r, b, sx.data(), sy.data(), sm.data(), width(), depth().bytes);
    EXPECT_EQ(fx, sx);
    EXPECT_EQ(fy, sy);
    EXPECT_EQ(fm, sm);
}

TEST_P(EdgeTwins, Suppression) {
    const unsigned seed = static_cast<unsigned>(width() * 29 + depth().limit);
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    const auto rows = sampleRows(width(), depth(), 5, rng);
    std::vector<int32_t> gx[3], gy[3], mag[3];
    for (int k = 0; k < 3; ++k) {
        gx[k].resize(width()), gy[k].resize(width()), mag[k].resize(width());
        scalar::sobelRow(rows[k].data() + 1, rows[k + 1].data() + 1, rows[k + 2].data() + 1, gx[k].data(), gy[k].data(),
                         mag[k].data(), width(), depth().bytes);
    }
    // Slopes right at the band limits: gy * 1024 / gx at 423/424 and 2471/2472, both signs.
    const int32_t gxs[] = {1000, -1000, 1000, -1000}, gys[] = {414, -414, 2414, 2415};
    for (int i = 0; i < 4 && i + 1 < width(); ++i) gx[1][i + 1] = gxs[i], gy[1][i + 1] = gys[i];
    const int32_t scale = static_cast<int32_t>(depth().limit);
    for (auto [high, low] : {std::pair{scale, scale / 4}, std::pair{scale * 2, scale}, std::pair{0, scale}}) {
        std::vector<uint8_t> f(width(), 0x5A), s = f;
        fast::suppressRow(mag[0].data(), mag[1].data(), mag[2].data(), gx[1].data(), gy[1].data(), f.data(), width(), high, low);
        scalar::suppressRow(mag[0].data(), mag[1].data(), mag[2].data(), gx[1].data(), gy[1].data(), s.data(), width(), high, low);
        EXPECT_EQ(f, s) << "thresholds " << high << "/" << low;
    }
    std::vector<uint8_t> f(width()), s;
    for (int i = 0; i < width(); ++i) f[i] = static_cast<uint8_t>(i % 3 == 0 ? 255 : i % 3 == 1 ? 100 : rng());
    s = f;
    fast::keepStrong(f.data(), width());
    scalar::keepStrong(s.data(), width());
    EXPECT_EQ(f, s);
}

INSTANTIATE_TEST_SUITE_P(Kernels, EdgeTwins, ::testing::Combine(::testing::ValuesIn(kWidths), ::testing::ValuesIn(kDepths)),
                         [](const auto& info) {
                             return "w" + std::to_string(std::get<0>(info.param)) + "_l" + std::to_string(std::get<1>(info.param).limit);
                         });

TEST(FftTwins, LanesAgreeForEveryLength) {
    for (int n = 1; n <= 2048; n *= 2) {
        std::mt19937 rng(static_cast<unsigned>(n));
        std::vector<double> c(n / 2 + 1), s(n / 2 + 1);
        for (int k = 0; k < n / 2; ++k) c[k] = std::cos(2 * M_PI * k / n), s[k] = std::sin(2 * M_PI * k / n);
        std::vector<double> re(static_cast<size_t>(n) * kFftLanes), im(re.size());
        for (size_t i = 0; i < re.size(); ++i) re[i] = rng() % 256, im[i] = rng() % 256;
        std::vector<double> re2 = re, im2 = im;
        fast::fftLanes(re.data(), im.data(), n, c.data(), s.data());
        scalar::fftLanes(re2.data(), im2.data(), n, c.data(), s.data());
        EXPECT_EQ(re, re2) << "n " << n;
        EXPECT_EQ(im, im2) << "n " << n;
    }
}

TEST(FftTwins, MirrorAgreesForEveryLength) {
    for (int n = 1; n <= 2048; n *= 2) {
        std::mt19937 rng(static_cast<unsigned>(n) + 5);
        std::vector<double> fromRe(n), fromIm(n);
        for (int i = 0; i < n; ++i) fromRe[i] = rng() % 1000 - 500.0, fromIm[i] = rng() % 1000 - 500.0;
        std::vector<double> re(n, 3.5), im(n, 3.5), re2 = re, im2 = im;
        fast::mirrorRow(fromRe.data(), fromIm.data(), re.data(), im.data(), n);
        scalar::mirrorRow(fromRe.data(), fromIm.data(), re2.data(), im2.data(), n);
        EXPECT_EQ(re, re2) << "n " << n;
        EXPECT_EQ(im, im2) << "n " << n;
    }
}

}  // namespace
}  // namespace qx::analysis

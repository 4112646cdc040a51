// The spatial filters against OpenCV on a 1920 x 1080 picture, one thread each. Compare the
// ratios of one run: the machine is shared.
#include <qx/analysis/filters.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <random>

namespace {

constexpr int kWidth = 1920, kHeight = 1080;

// Smooth gradients with noise: something like a real frame, never uniform.
cv::Mat grayFrame() {
    cv::Mat m(kHeight, kWidth, CV_8UC1);
    std::mt19937 rng(7);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            m.at<uint8_t>(y, x) = static_cast<uint8_t>((x / 8 + y / 5 + (x * y) / 4096 + static_cast<int>(rng() % 24)) & 0xFF);
    return m;
}

cv::Mat colourFrame() {
    cv::Mat m(kHeight, kWidth, CV_8UC3);
    std::mt19937 rng(9);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            m.at<cv::Vec3b>(y, x) = cv::Vec3b(static_cast<uint8_t>(x + rng() % 16), static_cast<uint8_t>(y + rng() % 16),
                                              static_cast<uint8_t>((x ^ y) & 0xFF));
    return m;
}

qx_bitmap_st view(cv::Mat& m) {
    qx_bitmap_st b{};
    QX_BMP_SetInfo(&b, m.cols, m.rows, static_cast<int>(m.elemSize() * 8), static_cast<int>(m.step[0]), m.data);
    return b;
}

struct Gray {
    cv::Mat src = grayFrame(), dst = cv::Mat(kHeight, kWidth, CV_8UC1, cv::Scalar(0));
    qx_bitmap_st s = view(src), d = view(dst);
    Gray() { cv::setNumThreads(1); }
};

template <class Fn> void run(benchmark::State& state, Fn&& fn) {
    for (auto _ : state) {
        fn();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t{kWidth} * kHeight);
}

void Gaussian_Qx(benchmark::State& st) {
    Gray g;
    run(st, [&] { QX_Filter_Gaussian(&g.s, &g.d, 1.0); });
}
void Gaussian_OpenCV(benchmark::State& st) {
    Gray g;
    run(st, [&] { cv::GaussianBlur(g.src, g.dst, cv::Size(7, 7), 1.0, 1.0); });
}

void Median_Qx(benchmark::State& st) {
    Gray g;
    run(st, [&] { QX_Filter_Median(&g.s, &g.d); });
}
void Median_OpenCV(benchmark::State& st) {
    Gray g;
    run(st, [&] { cv::medianBlur(g.src, g.dst, 3); });
}

void Maximum_Qx(benchmark::State& st) {
    Gray g;
    run(st, [&] { QX_Filter_Maximum(&g.s, &g.d); });
}
void Maximum_OpenCV(benchmark::State& st) {
    Gray g;
    const cv::Mat kernel = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(6, 6), cv::Point(3, 3));
    run(st, [&] { cv::dilate(g.src, g.dst, kernel, cv::Point(3, 3)); });
}

// The three convolutions share one kernel runner; OpenCV gets the same normalised weights.
cv::Mat weights(float centre) {
    cv::Mat k(3, 3, CV_32F, cv::Scalar(centre == 1.0f ? 1.0f : -1.0f));
    k.at<float>(1, 1) = centre;
    return k / cv::sum(k)[0];
}

void LowPass_Qx(benchmark::State& st) {
    Gray g;
    run(st, [&] { QX_Filter_LowPass(&g.s, &g.d); });
}
void LowPass_OpenCV(benchmark::State& st) {
    Gray g;
    const cv::Mat k = weights(1.0f);
    run(st, [&] { cv::filter2D(g.src, g.dst, -1, k); });
}
void HighPass_Qx(benchmark::State& st) {
    Gray g;
    run(st, [&] { QX_Filter_HighPass(&g.s, &g.d); });
}
void HighPass_OpenCV(benchmark::State& st) {
    Gray g;
    const cv::Mat k = weights(15.0f);
    run(st, [&] { cv::filter2D(g.src, g.dst, -1, k); });
}
void HighBoost_Qx(benchmark::State& st) {
    Gray g;
    run(st, [&] { QX_Filter_HighBoost(&g.s, &g.d); });
}
void HighBoost_OpenCV(benchmark::State& st) {
    Gray g;
    const cv::Mat k = weights(9.7f);
    run(st, [&] { cv::filter2D(g.src, g.dst, -1, k); });
}

// Mosaic of a 400 x 300 rectangle of a colour frame, in place, blocks of 20 pixels.
constexpr int kBlock = 20;
const cv::Rect kMasked(700, 400, 400, 300);

void Mosaic_Qx(benchmark::State& st) {
    cv::setNumThreads(1);
    cv::Mat frame = colourFrame();
    qx_bitmap_st f = view(frame);
    for (auto _ : st) {
        qx_rect_st r{kMasked.x, kMasked.y, kMasked.width, kMasked.height};
        QX_Filter_Mosaic(&f, &f, &r, kBlock);
        benchmark::ClobberMemory();
    }
    st.SetItemsProcessed(st.iterations() * kMasked.area());
}
void Mosaic_OpenCV(benchmark::State& st) {
    cv::setNumThreads(1);
    cv::Mat frame = colourFrame(), small;
    for (auto _ : st) {
        cv::Mat roi = frame(kMasked);
        cv::resize(roi, small, cv::Size(kMasked.width / kBlock, kMasked.height / kBlock), 0, 0, cv::INTER_AREA);
        cv::resize(small, roi, roi.size(), 0, 0, cv::INTER_NEAREST);
        benchmark::ClobberMemory();
    }
    st.SetItemsProcessed(st.iterations() * kMasked.area());
}

}  // namespace

// Five runs each; the fastest is the figure least disturbed by other work on a shared machine.
#define QX_BENCH(fn)                                                                               \
    BENCHMARK(fn)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ComputeStatistics(               \
        "min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); })

QX_BENCH(Gaussian_Qx);
QX_BENCH(Gaussian_OpenCV);
QX_BENCH(Median_Qx);
QX_BENCH(Median_OpenCV);
QX_BENCH(Maximum_Qx);
QX_BENCH(Maximum_OpenCV);
QX_BENCH(LowPass_Qx);
QX_BENCH(LowPass_OpenCV);
QX_BENCH(HighPass_Qx);
QX_BENCH(HighPass_OpenCV);
QX_BENCH(HighBoost_Qx);
QX_BENCH(HighBoost_OpenCV);
QX_BENCH(Mosaic_Qx);
QX_BENCH(Mosaic_OpenCV);

BENCHMARK_MAIN();

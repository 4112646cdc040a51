// The spatial filters, edge operators and tone operations against OpenCV on a 1920 x 1080
// picture, and the FFT against FFTW and OpenCV, one thread each. Compare the
// ratios of one run: the machine is shared.
#include <qx/analysis/block_matching.h>
#include <qx/analysis/edges.h>
#include <qx/analysis/fft.h>
#include <qx/analysis/filters.h>
#include <qx/analysis/tone.h>

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <cstdlib>

#include <algorithm>
#include <functional>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <random>

namespace {

// Times each picture operation of the library beside an OpenCV counterpart, on synthetic pictures
// built before the timed loop. The Gray fixture supplies source and destination both as cv::Mat
// and as library bitmaps over the same pixels, and small runners repeat a callable and report
// pixels processed. Mosaic, FFT and block matching have their own set-up, since their input or
// their pixel count differs. The macro near the end registers every function with the same unit,
// repetitions and minimum statistic.
constexpr int kWidth = 1920, kHeight = 1080;

// Smooth gradients with noise: something like a real frame, never uniform.
cv::Mat grayFrame() {
    cv::Mat m(kHeight, kWidth, CV_8UC1);
    // The fixed seed gives both halves of a pair the same pixels, in every run.
    std::mt19937 rng(7);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            m.at<uint8_t>(y, x) = static_cast<uint8_t>((x / 8 + y / 5 + (x * y) / 4096 + static_cast<int>(rng() % 24)) & 0xFF);
    return m;
}

cv::Mat colourFrame() {
    cv::Mat m(kHeight, kWidth, CV_8UC3);
    // Two channels are noisy ramps that wrap at 256; the third is a noise-free pattern of x ^ y.
    std::mt19937 rng(9);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            m.at<cv::Vec3b>(y, x) = cv::Vec3b(static_cast<uint8_t>(x + rng() % 16), static_cast<uint8_t>(y + rng() % 16),
                                              static_cast<uint8_t>((x ^ y) & 0xFF));
    return m;
}

// The bitmap is set up with the Mat's own pixel pointer and row step, so the Mat must outlive it
// and keep its buffer. The depth follows from the element size: 1 byte gives 8 bits, 3 bytes give
// 24.
qx_bitmap_st view(cv::Mat& m) {
    qx_bitmap_st b{};
    QX_BMP_SetInfo(&b, m.cols, m.rows, static_cast<int>(m.elemSize() * 8), static_cast<int>(m.step[0]), m.data);
    return b;
}

struct Gray {
    // The destination already has the size and type of the results, so OpenCV's 8-bit outputs
    // reuse its buffer rather than allocate inside the timing.
    cv::Mat src = grayFrame(), dst = cv::Mat(kHeight, kWidth, CV_8UC1, cv::Scalar(0));
    // Members are initialised in declaration order, so the views must stay below the Mats they
    // point into.
    qx_bitmap_st s = view(src), d = view(dst);
    // This setting is global to OpenCV. Benchmarks that do not build a Gray set it themselves.
    Gray() { cv::setNumThreads(1); }
};

// ClobberMemory makes the compiler treat memory as read after each call, so the picture writes
// cannot be dropped as unused.
template <class Fn> void run(benchmark::State& state, Fn&& fn) {
    for (auto _ : state) {
        fn();
        benchmark::ClobberMemory();
    }
    // One item is one pixel, 2073600 per iteration, so the reported rate is pixels per second.
    state.SetItemsProcessed(state.iterations() * int64_t{kWidth} * kHeight);
}

void Gaussian_Qx(benchmark::State& st) {
    Gray g;
    run(st, [&] { QX_Filter_Gaussian(&g.s, &g.d, 1.0); });
}
void Gaussian_OpenCV(benchmark::State& st) {
    Gray g;
    // Seven taps reach three pixels to each side, which is three sigma at sigma 1.0.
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
    // An even-sided window has no middle pixel, so the anchor is given: with (3, 3) it covers
    // offsets -3 to +2 on each axis.
    const cv::Mat kernel = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(6, 6), cv::Point(3, 3));
    run(st, [&] { cv::dilate(g.src, g.dst, kernel, cv::Point(3, 3)); });
}

// The three convolutions share one kernel runner; OpenCV gets the same normalised weights.
cv::Mat weights(float centre) {
    // The neighbours are 1 for the box kernel and -1 for the sharpening ones. The exact comparison
    // works because the caller passes the literal 1.0f.
    cv::Mat k(3, 3, CV_32F, cv::Scalar(centre == 1.0f ? 1.0f : -1.0f));
    k.at<float>(1, 1) = centre;
    // Dividing by the sum keeps flat areas unchanged. A centre of 9.7 gives the sum 9.7 - 8 = 1.7,
    // hence about 5.71 in the middle and -0.59 around it. A centre of 8 would make the sum zero
    // and must not be used.
    return k / cv::sum(k)[0];
}

void LowPass_Qx(benchmark::State& st) {
    Gray g;
    run(st, [&] { QX_Filter_LowPass(&g.s, &g.d); });
}
void LowPass_OpenCV(benchmark::State& st) {
    Gray g;
    const cv::Mat k = weights(1.0f);
    // Depth -1 keeps the source's 8 bits, so sums are rounded and saturated into the destination.
    run(st, [&] { cv::filter2D(g.src, g.dst, -1, k); });
}
void HighPass_Qx(benchmark::State& st) {
    Gray g;
    run(st, [&] { QX_Filter_HighPass(&g.s, &g.d); });
}
void HighPass_OpenCV(benchmark::State& st) {
    Gray g;
    // The sum is 15 - 8 = 7, so the middle weight is about 2.14 and each neighbour about -0.14.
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
// Both sides are multiples of kBlock, giving 20 x 15 whole blocks, and the rectangle lies fully
// inside the frame.
const cv::Rect kMasked(700, 400, 400, 300);

void Mosaic_Qx(benchmark::State& st) {
    cv::setNumThreads(1);
    cv::Mat frame = colourFrame();
    qx_bitmap_st f = view(frame);
    // The frame is changed in place and not restored, so from the second pass on the input is
    // already a mosaic. The OpenCV version works under the same condition.
    for (auto _ : st) {
        qx_rect_st r{kMasked.x, kMasked.y, kMasked.width, kMasked.height};
        QX_Filter_Mosaic(&f, &f, &r, kBlock);
        benchmark::ClobberMemory();
    }
    // Only the rectangle counts, 120000 pixels per pass, not the whole frame.
    st.SetItemsProcessed(st.iterations() * kMasked.area());
}
void Mosaic_OpenCV(benchmark::State& st) {
    cv::setNumThreads(1);
    cv::Mat frame = colourFrame(), small;
    for (auto _ : st) {
        cv::Mat roi = frame(kMasked);
        // Shrinking by area averaging turns each 20 x 20 block into its mean, one pixel of a 20 x
        // 15 picture.
        cv::resize(roi, small, cv::Size(kMasked.width / kBlock, kMasked.height / kBlock), 0, 0, cv::INTER_AREA);
        // The region shares the frame's pixels and already has the requested size and type, so the
        // enlarged blocks land in the frame itself.
        cv::resize(small, roi, roi.size(), 0, 0, cv::INTER_NEAREST);
        benchmark::ClobberMemory();
    }
    st.SetItemsProcessed(st.iterations() * kMasked.area());
}

// ---- edges: Sobel, Prewitt, Roberts and Canny against OpenCV's sums of the same kernels ---------

void Sobel_Qx(benchmark::State& st) {
    Gray g;
    run(st, [&] { QX_EDA_Sobel(&g.s, &g.d); });
}
void Sobel_OpenCV(benchmark::State& st) {
    Gray g;
    // Declared outside the callable so that the buffers are allocated on the first pass and reused
    // afterwards.
    cv::Mat gx, gy, ax, ay;
    run(st, [&] {
        // Signed 16-bit output is needed because a 3 x 3 Sobel sum of 8-bit pixels spans -1020 to
        // 1020.
        cv::Sobel(g.src, gx, CV_16S, 1, 0, 3);
        cv::Sobel(g.src, gy, CV_16S, 0, 1, 3);
        // Takes the absolute value and saturates: -300 becomes 255. The addition below saturates
        // in the same way.
        cv::convertScaleAbs(gx, ax);
        cv::convertScaleAbs(gy, ay);
        cv::add(ax, ay, g.dst);
    });
}

// Two kernels applied by filter2D into 16-bit sums (OpenCV's part stops before |gx| + |gy|).
void twoFilters(benchmark::State& st, const cv::Mat& kx, const cv::Mat& ky) {
    Gray g;
    cv::Mat gx, gy;
    run(st, [&] {
        // The signed 16-bit depth keeps negative sums and the full range, up to 3 x 255 = 765 for
        // the Prewitt kernels.
        cv::filter2D(g.src, gx, CV_16S, kx);
        cv::filter2D(g.src, gy, CV_16S, ky);
    });
}

void Prewitt_Qx(benchmark::State& st) {
    Gray g;
    run(st, [&] { QX_EDA_Prewitt(&g.s, &g.d); });
}
void Prewitt_OpenCV(benchmark::State& st) {
    // The first kernel subtracts the left column from the right one, the second the top row from
    // the bottom one.
    twoFilters(st, (cv::Mat_<float>(3, 3) << -1, 0, 1, -1, 0, 1, -1, 0, 1),
               (cv::Mat_<float>(3, 3) << -1, -1, -1, 0, 0, 0, 1, 1, 1));
}
void Roberts_Qx(benchmark::State& st) {
    Gray g;
    run(st, [&] { QX_EDA_Roberts(&g.s, &g.d); });
}
void Roberts_OpenCV(benchmark::State& st) {
    // Each kernel subtracts one upper diagonal neighbour from the pixel itself. Padding to 3 x 3
    // puts that pixel under filter2D's default centre anchor.
    twoFilters(st, (cv::Mat_<float>(3, 3) << 0, 0, -1, 0, 1, 0, 0, 0, 0), (cv::Mat_<float>(3, 3) << -1, 0, 0, 0, 1, 0, 0, 0, 0));
}

// The library call takes the high threshold first and cv::Canny the low one first, so the two
// argument lists must not be copied from each other.
constexpr int kCannyHigh = 100, kCannyLow = 50;
void Canny_Qx(benchmark::State& st) {
    Gray g;
    const qx_rect_st whole{0, 0, kWidth, kHeight};
    run(st, [&] { QX_EDA_Canny(&g.s, &g.d, &whole, kCannyHigh, kCannyLow); });
}
void Canny_OpenCV(benchmark::State& st) {
    Gray g;
    // Aperture 3 and a false last argument select 3 x 3 Sobel gradients and the magnitude |gx| +
    // |gy|.
    run(st, [&] { cv::Canny(g.src, g.dst, kCannyLow, kCannyHigh, 3, false); });
}

// ---- FFT of an n x n 8-bit picture: ours (arrays allocated and freed each call), FFTW's real
// transform with a measured plan made outside the timing, and cv::dft on doubles -----------------

std::vector<uint8_t> fftPicture(int n) {
    std::vector<uint8_t> p(static_cast<size_t>(n) * n);
    // The same seed gives all FFT benchmarks of one size the same noise picture, using the low
    // eight bits of each draw.
    std::mt19937 rng(11);
    for (uint8_t& v : p) v = static_cast<uint8_t>(rng());
    return p;
}

void fftRun(benchmark::State& st, const std::function<void()>& fn) {
    for (auto _ : st) {
        fn();
        benchmark::ClobberMemory();
    }
    // The argument is the side n, so an iteration counts n x n pixels: 262144 for 512.
    st.SetItemsProcessed(st.iterations() * st.range(0) * st.range(0));
}

void Fft_Qx(benchmark::State& st) {
    const int n = static_cast<int>(st.range(0));
    const std::vector<uint8_t> p = fftPicture(n);
    fftRun(st, [&] {
        // The result starts zeroed and its arrays are released within the timed call, so memory
        // does not grow with the iteration count.
        qx_fftResult_st r{};
        QX_FFT(p.data(), &r, n, n);
        std::free(r.real);
        std::free(r.imag);
        std::free(r.image);
    });
}
void Fft_FFTW(benchmark::State& st) {
    const int n = static_cast<int>(st.range(0));
    const std::vector<uint8_t> p = fftPicture(n);
    double* in = fftw_alloc_real(static_cast<size_t>(n) * n);
    // The spectrum of real input is symmetric, so FFTW stores only n / 2 + 1 columns: 257 for 512.
    fftw_complex* out = fftw_alloc_complex(static_cast<size_t>(n) * (n / 2 + 1));
    fftw_plan plan = fftw_plan_dft_r2c_2d(n, n, in, out, FFTW_MEASURE);
    // Filled after planning, because FFTW_MEASURE overwrites both arrays. The out-of-place real
    // transform leaves its input intact, so one filling serves all iterations.
    for (size_t k = 0; k < p.size(); ++k) in[k] = p[k];
    fftRun(st, [&] { fftw_execute(plan); });
    fftw_destroy_plan(plan);
    // Memory from fftw_alloc must go back through fftw_free, not free or delete.
    fftw_free(out);
    fftw_free(in);
}
void Fft_OpenCV(benchmark::State& st) {
    cv::setNumThreads(1);
    const int n = static_cast<int>(st.range(0));
    std::vector<uint8_t> p = fftPicture(n);
    cv::Mat in;
    // The temporary Mat only wraps the vector; convertTo writes the doubles into a buffer of its
    // own, outside the timing.
    cv::Mat(n, n, CV_8UC1, p.data()).convertTo(in, CV_64F);
    cv::Mat out;
    // The complex output flag asks for the full n x n spectrum, about twice the values FFTW
    // writes. The output buffer is kept between calls.
    fftRun(st, [&] { cv::dft(in, out, cv::DFT_COMPLEX_OUTPUT); });
}
// The same with a new output each call, as QX_FFT gives its caller new arrays: the share of the
// time that goes to fresh pages.
void Fft_OpenCVNewOutput(benchmark::State& st) {
    cv::setNumThreads(1);
    const int n = static_cast<int>(st.range(0));
    std::vector<uint8_t> p = fftPicture(n);
    cv::Mat in;
    cv::Mat(n, n, CV_8UC1, p.data()).convertTo(in, CV_64F);
    fftRun(st, [&] {
        cv::Mat out;
        cv::dft(in, out, cv::DFT_COMPLEX_OUTPUT);
    });
}

// ---- tone: histogram, equalisation, stretching, brightness, sharpening --------------------------

void Histogram_Qx(benchmark::State& st) {
    Gray g;
    std::vector<uint32_t> hist(256);
    run(st, [&] { QX_CBR_Histogram(&g.s, hist.data()); });
}
void Histogram_OpenCV(benchmark::State& st) {
    Gray g;
    cv::Mat hist;
    const int channels[] = {0}, bins[] = {256};
    // The upper bound is exclusive, so 256 is needed to count level 255.
    const float range[] = {0, 256};
    const float* ranges[] = {range};
    run(st, [&] { cv::calcHist(&g.src, 1, channels, cv::Mat(), hist, 1, bins, ranges); });
}

void Equalize_Qx(benchmark::State& st) {
    Gray g;
    run(st, [&] { QX_CBR_EqualizeHistogram(&g.s, &g.d); });
}
void Equalize_OpenCV(benchmark::State& st) {
    Gray g;
    run(st, [&] { cv::equalizeHist(g.src, g.dst); });
}

void Stretch_Qx(benchmark::State& st) {
    Gray g;
    run(st, [&] { QX_CBR_ContrastStretching(&g.s, &g.d); });
}
void Stretch_OpenCV(benchmark::State& st) {
    Gray g;
    // Maps the exact minimum and maximum to 0 and 255, whereas the library's stretch saturates 5%
    // of the pixels at each end; the two outputs therefore differ.
    run(st, [&] { cv::normalize(g.src, g.dst, 0, 255, cv::NORM_MINMAX); });
}

constexpr int kBrightness = 30;
void Brightness_Qx(benchmark::State& st) {
    Gray g;
    run(st, [&] { QX_CBR_AdjustBrightness(&g.s, &g.d, kBrightness); });
}
void Brightness_OpenCV(benchmark::State& st) {
    Gray g;
    // Computes |pixel + 30| and saturates, so 240 becomes 255.
    run(st, [&] { cv::convertScaleAbs(g.src, g.dst, 1.0, kBrightness); });
}

void Sharpen_Qx(benchmark::State& st) {
    Gray g;
    run(st, [&] { QX_CBR_Sharping(&g.s, &g.d); });
}
void Sharpen_OpenCV(benchmark::State& st) {
    Gray g;
    // The weights sum to 5 - 4 = 1, which leaves flat areas unchanged.
    const cv::Mat k = (cv::Mat_<float>(3, 3) << 0, -1, 0, -1, 5, -1, 0, -1, 0);
    run(st, [&] { cv::filter2D(g.src, g.dst, -1, k); });
}

// ---- block matching: a 64 x 64 block searched in its 128 x 128 window --------------------------

constexpr int kBlockSide = 64;
void matchRun(benchmark::State& st, const std::function<void()>& fn) {
    for (auto _ : st) {
        fn();
        benchmark::ClobberMemory();
    }
    // Items are the pixels of the 128 x 128 window, 16384 per search, not the candidate positions
    // tried.
    st.SetItemsProcessed(st.iterations() * (2 * kBlockSide) * (2 * kBlockSide));
}

// The block found where it was cut (the tracker's usual case: the first acceptable candidate).
void SadMatching_Qx(benchmark::State& st) {
    Gray g;
    const qx_bounds_st block{900, 500, 900 + kBlockSide, 500 + kBlockSide};
    std::vector<uint8_t> templ(kBlockSide * kBlockSide);
    // The template is prepared once, before the timing. No row step is passed, so the frame's rows
    // must be packed, as they are in a freshly allocated Mat.
    QX_BMA_SADInit(g.src.data, kWidth, kHeight, templ.data(), &block);
    qx_point_st found{};
    matchRun(st, [&] { QX_BMA_SADMatching(g.src.data, kWidth, kHeight, templ.data(), &block, &found); });
}
void SadMatching_OpenCV(benchmark::State& st) {
    Gray g;
    // The window starts 32 pixels left of and above the block, so the match sits at offset (32,
    // 32). OpenCV scores all 65 x 65 positions.
    const cv::Mat window = g.src(cv::Rect(900 - kBlockSide / 2, 500 - kBlockSide / 2, 2 * kBlockSide, 2 * kBlockSide));
    const cv::Mat templ = g.src(cv::Rect(900, 500, kBlockSide, kBlockSide)).clone();
    cv::Mat result;
    // Scores are sums of squared differences, not of absolute ones.
    matchRun(st, [&] { cv::matchTemplate(window, templ, result, cv::TM_SQDIFF); });
}

// A 256 x 256 frame (the working size: no resizing) with the 64 x 64 target in its middle.
cv::Mat edgeFrame() {
    cv::Mat m(256, 256, CV_8UC1);
    // Tiles of 8 pixels take the levels 0, 90 and 180 plus noise of 0 to 7, so tile borders give
    // strong edges while noise stays small.
    std::mt19937 rng(13);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) m.at<uint8_t>(y, x) = static_cast<uint8_t>(((x / 8 + y / 8) % 3) * 90 + rng() % 8);
    return m;
}
void EdgeMatching_Qx(benchmark::State& st) {
    cv::setNumThreads(1);
    cv::Mat frame = edgeFrame(), templM(kBlockSide, kBlockSide, CV_8UC1), scoreM(256, 256, CV_8UC1);
    qx_bitmap_st f = view(frame), t = view(templM), score = view(scoreM);
    const qx_rect_st target{96, 96, kBlockSide, kBlockSide};
    // Must run before the loop: it prepares the template bitmap that every timed call is given.
    QX_BMA_EdgeExactlyMatchingInit(&f, &t, &target);
    qx_point_st best{};
    matchRun(st, [&] { QX_BMA_EdgeExactlyMatching(&f, &t, &score, &target, &best, 0); });
}
void EdgeMatching_OpenCV(benchmark::State& st) {
    cv::setNumThreads(1);
    const cv::Mat frame = edgeFrame();
    // The window spans 64 to 191 on each axis, leaving 32 pixels around the target on every side.
    const cv::Mat window = frame(cv::Rect(64, 64, 2 * kBlockSide, 2 * kBlockSide));
    const cv::Mat templ = frame(cv::Rect(96, 96, kBlockSide, kBlockSide)).clone();
    cv::Mat result;
    matchRun(st, [&] { cv::matchTemplate(window, templ, result, cv::TM_SQDIFF); });
}

}  // namespace

// Five runs each; the fastest is the figure least disturbed by other work on a shared machine.
#define QX_BENCH(fn)                                                                               \
    BENCHMARK(fn)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ComputeStatistics(               \
        "min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); })

// Benchmarks run in the order of registration, so keeping the two halves of a pair adjacent
// exposes them to similar load.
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
QX_BENCH(Sobel_Qx);
QX_BENCH(Sobel_OpenCV);
QX_BENCH(Prewitt_Qx);
QX_BENCH(Prewitt_OpenCV);
QX_BENCH(Roberts_Qx);
QX_BENCH(Roberts_OpenCV);
QX_BENCH(Canny_Qx);
QX_BENCH(Canny_OpenCV);
// Each Arg becomes range(0), the side of the picture, and makes a separate benchmark with its own
// five repetitions.
QX_BENCH(Fft_Qx)->Arg(512)->Arg(1024);
QX_BENCH(Fft_FFTW)->Arg(512)->Arg(1024);
QX_BENCH(Fft_OpenCV)->Arg(512)->Arg(1024);
QX_BENCH(Fft_OpenCVNewOutput)->Arg(512)->Arg(1024);
QX_BENCH(Histogram_Qx);
QX_BENCH(Histogram_OpenCV);
QX_BENCH(Equalize_Qx);
QX_BENCH(Equalize_OpenCV);
QX_BENCH(Stretch_Qx);
QX_BENCH(Stretch_OpenCV);
QX_BENCH(Brightness_Qx);
QX_BENCH(Brightness_OpenCV);
QX_BENCH(Sharpen_Qx);
QX_BENCH(Sharpen_OpenCV);
QX_BENCH(SadMatching_Qx);
QX_BENCH(SadMatching_OpenCV);
QX_BENCH(EdgeMatching_Qx);
QX_BENCH(EdgeMatching_OpenCV);

BENCHMARK_MAIN();

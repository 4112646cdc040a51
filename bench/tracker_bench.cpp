// The trackers (colour-profile V3, appearance V4) against OpenCV's CamShift (hue back-projection),
// KCF and CSRT on the generated sequence of the tests, 640 x 480, one thread each: time per frame.
// Compare the ratios of one run.
#include <qx/tracker/tracking.h>
#include <qx/tracker/tracking_v4.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/tracking.hpp>
#include <opencv2/video/tracking.hpp>

#include <vector>

#include "moving_target_sequence.h"

namespace {

using Seq = qx_test::MovingTargetSequence;

const std::vector<cv::Mat>& frames() {
    // Rendered once, on the first call, and then shared by every benchmark. Callers fetch the
    // frames ahead of their timing loop, so rendering is not measured.
    static const std::vector<cv::Mat> all = [] {
        std::vector<cv::Mat> f;
        for (int n = 0; n < Seq::kFrames; ++n) {
            // Must be a new Mat for each frame: push_back copies only the header, so one Mat
            // reused across the loop would leave all entries showing the last picture.
            cv::Mat m(Seq::kHeight, Seq::kWidth, CV_8UC3);
            Seq::render(n, m.data, static_cast<int64_t>(m.step[0]));
            f.push_back(m);
        }
        return f;
    }();
    return all;
}

cv::Rect truth0() {
    const qx_rect_st r = Seq::truth(0);
    return {r.x, r.y, r.width, r.height};
}

// Wraps the pixels without copying them, so the Mat has to stay alive as long as the view is used.
// Expects 8-bit, three-channel frames, as the depth is fixed at 24.
qx_bitmap_st view(const cv::Mat& m) {
    qx_bitmap_st b{};
    QX_BMP_SetInfo(&b, m.cols, m.rows, 24, static_cast<int>(m.step[0]), m.data);
    return b;
}

// Each benchmark walks the sequence frame by frame, starting over (with a fresh Init) at its end;
// only the per-frame work is timed.
void Tracker_Qx(benchmark::State& state) {
    cv::setNumThreads(1);
    const auto& f = frames();
    qx_CBTracking_ct* t = nullptr;
    qx_rect_st rect{};
    int n = 0;
    for (auto _ : state) {
        // n is 0 at the start and after each wrap. Set-up uses frame 0 with timing paused, then n
        // becomes 1, so frame 0 is never searched and a full pass times kFrames - 1 searches. The
        // sequence needs at least two frames.
        if (n == 0) {
            state.PauseTiming();
            const qx_bitmap_st b = view(f[0]);
            rect = Seq::truth(0);
            // The tracker of the previous pass, or null on the first, is handed back to Init, so a
            // single Free after the loop is enough.
            t = QX_V3_TrackingInit(t, &b, &rect);
            n = 1;
            state.ResumeTiming();
        }
        const qx_bitmap_st b = view(f[n]);
        // The same rect serves as both box arguments, so the box left by one search is the one
        // given to the next.
        benchmark::DoNotOptimize(QX_V3_TrackingSearch(t, &b, &rect, &rect));
        n = (n + 1) % Seq::kFrames;
    }
    QX_V3_TrackingFree(t);
    state.SetItemsProcessed(state.iterations());
}

void Tracker_QxV4(benchmark::State& state) {
    cv::setNumThreads(1);
    const auto& f = frames();
    qx_V4Tracking_ct* t = nullptr;
    qx_rect_st rect{};
    int n = 0;
    for (auto _ : state) {
        if (n == 0) {
            state.PauseTiming();
            const qx_bitmap_st b = view(f[0]);
            rect = Seq::truth(0);
            t = QX_V4_TrackingInit(t, &b, &rect);
            n = 1;
            state.ResumeTiming();
        }
        const qx_bitmap_st b = view(f[n]);
        benchmark::DoNotOptimize(QX_V4_TrackingSearch(t, &b, &rect));
        n = (n + 1) % Seq::kFrames;
    }
    QX_V4_TrackingFree(t);
    state.SetItemsProcessed(state.iterations());
}

void Tracker_CamShift(benchmark::State& state) {
    cv::setNumThreads(1);
    const auto& f = frames();
    // Histogram of the hue channel alone. 8-bit OpenCV hue runs from 0 to 179, so 30 bins are 6
    // wide: hue 100 falls into bin 16.
    const int channels[] = {0};
    const int bins[] = {30};
    const float hueRange[] = {0, 180};
    const float* ranges[] = {hueRange};
    cv::Mat hist, hsv, mask, backProjection;
    cv::Rect window;
    int n = 0;
    for (auto _ : state) {
        if (n == 0) {
            state.PauseTiming();
            window = truth0();
            cv::cvtColor(f[0], hsv, cv::COLOR_BGR2HSV);
            // Leaves out pixels with saturation below 60 or value below 32, whose hue is mostly
            // noise and would blur the target's histogram.
            cv::inRange(hsv, cv::Scalar(0, 60, 32), cv::Scalar(180, 255, 255), mask);
            cv::Mat roi = hsv(window), roiMask = mask(window);
            cv::calcHist(&roi, 1, channels, roiMask, hist, 1, bins, ranges);
            // Stretches the counts to 0..255, the range of the 8-bit back projection; the
            // strongest hue bin becomes 255.
            cv::normalize(hist, hist, 0, 255, cv::NORM_MINMAX);
            n = 1;
            state.ResumeTiming();
        }
        // Hue conversion and back projection are timed too, since CamShift needs both for each new
        // frame.
        cv::cvtColor(f[n], hsv, cv::COLOR_BGR2HSV);
        cv::calcBackProject(&hsv, 1, channels, hist, backProjection, ranges);
        // window is updated in place and starts the next search. A search stops after 10
        // iterations or once the window moves by less than 1 pixel.
        benchmark::DoNotOptimize(
            cv::CamShift(backProjection, window, cv::TermCriteria(cv::TermCriteria::EPS | cv::TermCriteria::COUNT, 10, 1)));
        n = (n + 1) % Seq::kFrames;
    }
    state.SetItemsProcessed(state.iterations());
}

// An OpenCV tracker made by `make`, walked over the sequence like ours.
template <class Make> void openCvTracker(benchmark::State& state, Make make) {
    cv::setNumThreads(1);
    const auto& f = frames();
    cv::Ptr<cv::Tracker> tracker;
    cv::Rect window;
    int n = 0;
    for (auto _ : state) {
        if (n == 0) {
            state.PauseTiming();
            window = truth0();
            // A fresh tracker for each pass, so nothing learnt at the end of the sequence carries
            // over to its beginning; creation and init are not timed.
            tracker = make();
            tracker->init(f[0], window);
            n = 1;
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(tracker->update(f[n], window));
        n = (n + 1) % Seq::kFrames;
    }
    // One item is one tracked frame, so the reported rate is frames per second.
    state.SetItemsProcessed(state.iterations());
}

void Tracker_KCF(benchmark::State& state) {
    openCvTracker(state, [] { return cv::Ptr<cv::Tracker>(cv::TrackerKCF::create()); });
}

void Tracker_CSRT(benchmark::State& state) {
    openCvTracker(state, [] { return cv::Ptr<cv::Tracker>(cv::TrackerCSRT::create()); });
}

}  // namespace

// Five runs each; the fastest is the figure least disturbed by other work on a shared machine.
#define QX_BENCH(fn)                                                                               \
    BENCHMARK(fn)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ComputeStatistics(               \
        "min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); })

// Each repetition calls the function anew and so begins with an Init on frame 0, while the
// rendered frames are kept from the first call.
QX_BENCH(Tracker_Qx);
QX_BENCH(Tracker_QxV4);
QX_BENCH(Tracker_CamShift);
QX_BENCH(Tracker_KCF);
QX_BENCH(Tracker_CSRT);

BENCHMARK_MAIN();

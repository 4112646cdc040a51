/*
 * Times and scores several trackers over a single decoding of the clip. run_trackers() sets them
 * up on frame 0 and passes each later frame to step(), which adds to the sums in Running; shares
 * and means are worked out from these at the end. A tracker that throws or refuses its box drops
 * out with a message while the others go on, but a clip that cannot be read fails them all.
 */
#include "tracking_set_run_trackers.h"

#include <chrono>
#include <memory>

#include <opencv2/core/utility.hpp>
#include <opencv2/videoio.hpp>

#include "tracking_set_measures.h"

namespace tracking_set {
namespace {

// A null tracker marks a run that has failed; score.error then holds the reason and step() leaves
// the run alone.
struct Running {
    std::unique_ptr<TrackerUnderTest> tracker;
    TrackerScore score;
    double iouSum = 0;
    int successes = 0;
    double seconds = 0;
};

void fail(Running* r, const std::string& why) {
    r->score.error = why;
    r->tracker.reset();
}

// One frame for one tracker; exceptions of a peer library end that tracker's run only.
void step(Running* r, const cv::Mat& frame, const cv::Rect& truth, int n, const std::string& clip) {
    if (!r->tracker) return;
    cv::Rect box;
    bool found = false;
    bool saysLost = false;
    // The clock covers update() alone; decoding, scoring and report() stay out of the time per
    // frame.
    const auto t0 = std::chrono::steady_clock::now();
    try {
        found = r->tracker->update(frame, &box, &saysLost);
    } catch (const std::exception& e) {
        fail(r, clip + ": frame " + std::to_string(n) + ": " + e.what());
        return;
    }
    r->seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const double overlap = found ? iou(box, truth) : 0.0;
    FrameScore f;
    f.frame = n;
    f.hasBox = found;
    f.box = box;
    f.iou = overlap;
    const TrackerReport said = found ? r->tracker->report() : TrackerReport{};
    f.result = !said.state.empty() ? said.state : saysLost ? "lost" : "";
    f.confidence = said.confidence;
    r->score.perFrame.push_back(f);
    r->score.reportedLost += saysLost ? 1 : 0;
    r->iouSum += overlap;
    r->successes += overlap >= kSuccessIou ? 1 : 0;
    r->score.frames += 1;
}

}  // namespace

std::vector<TrackerScore> run_trackers(const std::vector<const TrackerEntry*>& trackers,
                                       const std::string& clip, const Target& target) {
    // This setting is global to OpenCV and remains in force after the function returns.
    cv::setNumThreads(1);
    std::vector<Running> runs(trackers.size());
    const auto failAll = [&](const std::string& why) {
        std::vector<TrackerScore> out(trackers.size());
        for (auto& s : out) s.error = why;
        return out;
    };
    cv::VideoCapture video(clip, cv::CAP_FFMPEG);
    cv::Mat frame;
    if (!video.isOpened() || !video.read(frame)) return failAll(clip + ": cannot read frame 0");
    for (size_t i = 0; i < trackers.size(); ++i) {
        runs[i].tracker = trackers[i]->make();
        try {
            if (!runs[i].tracker->init(frame, target.boxes[0])) fail(&runs[i], clip + ": frame 0: init refused the box");
        } catch (const std::exception& e) {
            fail(&runs[i], clip + ": frame 0: " + e.what());
        }
    }
    const int frames = static_cast<int>(target.boxes.size());
    // Frame 0 gave the starting box and is not scored, so ten boxes make nine scored frames.
    for (int n = 1; n < frames; ++n) {
        if (!video.read(frame)) {
            return failAll(clip + ": frame " + std::to_string(n) + ": the clip ends early (" +
                           std::to_string(frames) + " frames expected)");
        }
        for (auto& r : runs) step(&r, frame, target.boxes[n], n, clip);
    }
    std::vector<TrackerScore> out;
    for (auto& r : runs) {
        TrackerScore s = r.score;
        // A target with a single box has no scored frames; its figures then stay 0 instead of
        // being divided by 0.
        if (s.error.empty() && s.frames > 0) {
            s.success = static_cast<double>(r.successes) / s.frames;
            s.meanIou = r.iouSum / s.frames;
            s.msPerFrame = 1000.0 * r.seconds / s.frames;
        }
        out.push_back(s);
    }
    return out;
}

}  // namespace tracking_set

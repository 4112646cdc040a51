// Per-target figures of one method. Plain records filled on the main thread.
#pragma once

#include <string>
#include <vector>

#include <opencv2/core.hpp>

namespace tracking_set {

// One scored frame, to find where a method goes wrong.
struct FrameScore {
    int frame = 0;          // clip frame; the source frame is the target's first plus this
    bool hasBox = false;    // false when the method gave no box (IoU 0)
    cv::Rect box;           // the method's box
    double iou = 0;         // of the box against the truth
    bool hasCover = false;  // the tool only
    cv::Rect cover;         // what the mosaic covered
    double coverage = 0;    // share of the true box inside the cover
    std::string result;     // the tool's result; a tracker's own state, or "lost" when it said only that
    double confidence = -1;  // the tool's or the tracker's confidence; -1 when there is none
};

// A single-object tracker initialised on the first true box; frames after the first count.
struct TrackerScore {
    std::string error;       // non-empty when the run failed (the figures below are then unset)
    int frames = 0;          // frames scored
    double success = 0;      // share of frames with IoU >= 0.5
    double meanIou = 0;
    double msPerFrame = 0;   // mean time of one update (a frame without a box scores IoU 0)
    int reportedLost = 0;    // frames the tracker itself reported the target lost
    std::vector<FrameScore> perFrame;
};

// The host tool end to end; every frame of the target's range counts.
struct ToolScore {
    std::string error;
    int frames = 0;
    double meanCoverage = 0;  // mean share of the true box inside the cover
    double covered95 = 0;     // share of frames with coverage >= 0.95
    double coverRatio = 0;    // mean area of the cover over the true box's: what the coverage costs
    double success = 0;       // share of frames whose tool box has IoU >= 0.5
    int silentLeaks = 0;      // coverage < 0.5 while the result claims the target covered
    int uncertain = 0;
    int lost = 0;
    int missing = 0;          // frames without a row (counted as uncovered and silent)
    int exitCode = 0;
    double seconds = 0;       // wall time of the whole tool run
    std::vector<FrameScore> perFrame;
};

}  // namespace tracking_set

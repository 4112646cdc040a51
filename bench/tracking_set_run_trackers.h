// Runs single-object trackers over a target's clip. Main thread.
#pragma once

#include <string>
#include <vector>

#include "tracking_set_scores.h"
#include "tracking_set_trackers.h"
#include "tracking_set_truth.h"

namespace tracking_set {

// Initialises every tracker on the clip's frame 0 with the first true box and runs it to the
// clip's last frame, all in lock-step on one decoded frame (one thread each, OpenCV's too).
// One score per tracker, in the order given.
std::vector<TrackerScore> run_trackers(const std::vector<const TrackerEntry*>& trackers,
                                       const std::string& clip, const Target& target);

}  // namespace tracking_set

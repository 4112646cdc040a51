// The walks the trackers make through the stored frames of a run: from each anchor forward to the
// frame before the next anchor, and backward from each anchor to the frame after the one before it
// (or to the first frame), so that every frame between two anchors is seen from both sides. The
// frames after a target's last anchor are seen from one side only: that walk is made live, while
// the video is written, and is not planned here.
#pragma once

#include <cstddef>
#include <vector>

#include "target_plan.h"

namespace qx_redact {

struct TrackRun {
    size_t target = 0;   // index into the plans
    size_t anchor = 0;   // index into that target's anchors
    int step = 1;        // +1 forward, -1 backward
    int end = 0;         // the last frame of the walk (included)

    // Frames searched after the anchor frame.
    int frames(int anchor_frame) const { return (end - anchor_frame) * step; }
};

// The walks over frames first..last for every target; anchors outside that range are passed
// over. No walk of zero frames.

// The frame after which a target's walk is made live: its last anchor in first..last, or -1.
int last_anchor(const TargetPlan& target, int first, int last);
std::vector<TrackRun> plan_runs(const std::vector<TargetPlan>& targets, int first, int last);

}  // namespace qx_redact

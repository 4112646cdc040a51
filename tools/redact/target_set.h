// All targets of a run: starts each one at its frame, re-anchors a target when the user gave it
// again later, follows the others from frame to frame, and says where each one is covered.
// Used by the main thread only.
#pragma once

#include <string>
#include <vector>

#include <qx/image/bitmap.h>

#include "cover_area.h"
#include "options.h"
#include "target_tracker.h"

namespace qx_redact {

// Which started target a rectangle given for `frame` re-anchors: among the targets that started
// before `frame`, the one whose box overlaps `rect` most; -1 when none overlaps (a new target).
int pick_reanchored(const std::vector<Rect>& boxes, const std::vector<int>& started_at, const Rect& rect, int frame);

struct TargetState {
    int number = 0;  // counted from 1, as in the tracks file
    int started_at = 0;
    Rect box;        // where the tracker has it
    Rect cover;      // where the mosaic goes
    TrackResult result = TrackResult::anchored;
    TargetTracker tracker;
    CoverArea area;
};

class TargetSet {
public:
    // `specs` with their frames resolved (every one has frame_given or a frame set by the run).
    TargetSet(std::vector<TargetSpec> specs, int frame_width, int frame_height, bool fail_secure);

    // Tracks all targets in frame `n` (frames come in order). False with a reason naming the
    // target when a tracker refuses.
    bool track(int n, const qx_bitmap_st& frame, std::string* error);

    // The targets started so far, by number.
    const std::vector<TargetState>& targets() const { return m_targets; }

private:
    std::vector<TargetSpec> m_specs;  // in the order they start
    size_t m_next_spec = 0;
    int m_width;
    int m_height;
    bool m_fail_secure;
    std::vector<TargetState> m_targets;
};

}  // namespace qx_redact

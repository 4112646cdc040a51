// What the end of a run says about the frames it was not sure of.
#pragma once

#include <string>
#include <vector>

#include "track_join.h"

namespace qx_redact {

struct FrameRange {
    int first = 0;
    int last = 0;
    bool operator==(const FrameRange&) const = default;
};

// The ranges of consecutive frames from..to whose result is uncertain or lost, for a target whose
// verdicts `track` start at frame `track_first`.
std::vector<FrameRange> frames_needing_anchor(const std::vector<FrameTrack>& track, int track_first, int from, int to);

// "40-52, 60, 71-80", naming at most `shown` ranges and how many more there are.
std::string ranges_text(const std::vector<FrameRange>& ranges, size_t shown);

}  // namespace qx_redact

/*
 * Picks out the frames that needs_anchor() flags, joins neighbours into ranges, and prints those
 * ranges as text.
 */
#include "run_summary.h"

namespace qx_redact {

std::vector<FrameRange> frames_needing_anchor(const std::vector<FrameTrack>& track, int track_first, int from, int to) {
    std::vector<FrameRange> ranges;
    for (int n = from; n <= to; ++n) {
        const size_t i = static_cast<size_t>(n - track_first);
        // For a frame before track_first the difference is negative and turns into a huge size_t,
        // so this one bound check skips frames on both sides of the track.
        if (i >= track.size() || !needs_anchor(track[i].result)) continue;
        if (!ranges.empty() && ranges.back().last == n - 1) ranges.back().last = n;
        else ranges.push_back({n, n});
    }
    return ranges;
}

std::string ranges_text(const std::vector<FrameRange>& ranges, size_t shown) {
    std::string text;
    for (size_t i = 0; i < ranges.size() && i < shown; ++i) {
        if (i > 0) text += ", ";
        text += std::to_string(ranges[i].first);
        if (ranges[i].last != ranges[i].first) text += "-" + std::to_string(ranges[i].last);
    }
    if (ranges.size() > shown) text += " and " + std::to_string(ranges.size() - shown) + " more";
    return text;
}

}  // namespace qx_redact

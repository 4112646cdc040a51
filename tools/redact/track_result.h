// How sure a run is of a target's box in one frame, as the tracks file says it.
#pragma once

#include <string>

namespace qx_redact {

enum class TrackResult {
    anchored,   // a box the user gave (--target or --boxes)
    tracked,    // the tracker found the target, and where both directions saw it they agree
    uncertain,  // a weak match, a failed appearance check, or the two directions disagree
    lost,       // the target was not seen; the box is where its motion would have taken it
};

inline const char* track_result_name(TrackResult r) {
    switch (r) {
        case TrackResult::anchored: return "anchored";
        case TrackResult::tracked: return "tracked";
        case TrackResult::uncertain: return "uncertain";
        case TrackResult::lost: return "lost";
    }
    return "unknown";
}

// The most confidence an uncertain result says (where two walks disagree, their boxes overlap by
// less than this intersection over union).
inline constexpr float kMostUncertain = 0.5f;

// False for a text that names no result.
inline bool parse_track_result(const std::string& text, TrackResult* out) {
    for (TrackResult r : {TrackResult::anchored, TrackResult::tracked, TrackResult::uncertain, TrackResult::lost})
        if (text == track_result_name(r)) {
            *out = r;
            return true;
        }
    return false;
}

// Frames a user should look at and perhaps give another anchor in.
inline bool needs_anchor(TrackResult r) { return r == TrackResult::uncertain || r == TrackResult::lost; }

}  // namespace qx_redact

// What the tracker did with a target in one frame.
#pragma once

namespace qx_redact {

enum class TrackResult {
    anchored,  // the user's rectangle (first frame of a target, or re-anchored)
    accepted,  // the tracker found the target and moved to it
    rejected,  // the best match was too poor: the target stays where it was
    no_room,   // the target fills the frame in one direction: nothing to search
};

inline const char* track_result_name(TrackResult r) {
    switch (r) {
        case TrackResult::anchored: return "anchored";
        case TrackResult::accepted: return "accepted";
        case TrackResult::rejected: return "rejected";
        case TrackResult::no_room: return "no-room";
    }
    return "unknown";
}

// True when the tracker has lost the target (fail-secure then widens the cover).
inline bool is_lost(TrackResult r) { return r == TrackResult::rejected || r == TrackResult::no_room; }

}  // namespace qx_redact

// What one tracking direction saw of a target in one frame (full-frame pixels).
#pragma once

#include "rect.h"
#include "track_result.h"

namespace qx_redact {

struct Sighting {
    bool seen = false;  // false for a frame this direction never reached
    TrackResult result = TrackResult::lost;
    float confidence = 0;
    Rect box;    // the best estimate
    Rect cover;  // where the target may be: the box, or wider while it is uncertain or lost
};

}  // namespace qx_redact

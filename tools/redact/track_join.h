// One frame's verdict on a target from what the forward and the backward walk saw there, and
// the rectangle the mosaic covers for it.
#pragma once

#include "sighting.h"

namespace qx_redact {

struct FrameTrack {
    TrackResult result = TrackResult::lost;
    float confidence = 0;
    Rect box;    // the best estimate
    Rect reach;  // every place the target may be (contains the box)
};

// Two walks agree when their boxes overlap by at least this intersection over union.
inline constexpr double kWalksAgree = 0.5;

// Joins the two sightings (either may be unseen): where both found the target and agree, it is
// tracked; a walk that found it where the other lost it is believed; a disagreement or an
// uncertain sighting leaves the frame uncertain, covering every candidate; lost when neither saw it.
// The confidence says how sure the verdict is: the tracker's, but no more than the two walks'
// boxes overlap (intersection over union) where both saw the target, at most 0.5 when uncertain
// and 0 when lost.
FrameTrack join_sightings(const Sighting& forward, const Sighting& backward);

// The mosaic's rectangle inside `frame`: the box with its margins when anchored, the reach (for a
// tracked target, the box and a frame's move ahead of it) with the margins of a found box when
// tracked or uncertain (and when lost without fail-secure), the whole frame for a lost target
// with fail-secure.
Rect cover_rect(const FrameTrack& track, const Rect& frame, bool fail_secure);

}  // namespace qx_redact

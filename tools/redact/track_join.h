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
FrameTrack join_sightings(const Sighting& forward, const Sighting& backward);

// The mosaic's rectangle inside `frame`: the box with its margins when anchored, the reach (for a
// tracked target, the box widened by its motion) with its margins when tracked or uncertain (and
// when lost without fail-secure), the whole frame for a lost target with fail-secure.
Rect cover_rect(const FrameTrack& track, const Rect& frame, bool fail_secure);

}  // namespace qx_redact

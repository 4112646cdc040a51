/*
 * Merges two sightings of one frame into a verdict and turns a verdict into the rectangle to
 * cover. The sighting that ranks better leads and supplies the box; the other can widen the reach,
 * lower the confidence or turn the result uncertain. The early returns handle the clear cases, and
 * what falls through them is uncertain.
 */
#include "track_join.h"

#include <algorithm>

#include "cover_area.h"

namespace qx_redact {
namespace {

Rect unite(const Rect& a, const Rect& b) {
    // An empty rectangle must not add its corner: an empty one at 0,0 united with 100,100,20,20
    // would otherwise give 0,0,120,120.
    if (a.empty()) return b;
    if (b.empty()) return a;
    const int left = std::min(a.x, b.x), top = std::min(a.y, b.y);
    return {left, top, std::max(a.right(), b.right()) - left, std::max(a.bottom(), b.bottom()) - top};
}

float capped(TrackResult r, float confidence) {
    if (r == TrackResult::lost) return 0;
    return r == TrackResult::uncertain ? std::min(confidence, kMostUncertain) : confidence;
}

FrameTrack from(const Sighting& s) { return {s.result, capped(s.result, s.confidence), s.box, unite(s.box, s.cover)}; }

// Anchored first, then tracked, uncertain, lost.
int rank(TrackResult r) { return static_cast<int>(r); }

}  // namespace

FrameTrack join_sightings(const Sighting& forward, const Sighting& backward) {
    if (!forward.seen && !backward.seen) return {};
    if (!backward.seen) return from(forward);
    if (!forward.seen) return from(backward);
    // The better result leads; between equals, the more confident one.
    const bool forward_leads = rank(forward.result) != rank(backward.result)
                                   ? rank(forward.result) < rank(backward.result)
                                   : forward.confidence >= backward.confidence;
    const Sighting& lead = forward_leads ? forward : backward;
    const Sighting& other = forward_leads ? backward : forward;
    FrameTrack t = from(lead);
    // A box given by the user stands as it is, whatever the other sighting says.
    if (lead.result == TrackResult::anchored) return t;
    // Returns before the overlap test, where the merely predicted box of the lost walk could turn
    // a good find uncertain.
    if (lead.result == TrackResult::tracked && other.result == TrackResult::lost) return t;
    // The lead has the better rank, so here both walks lost the target, and both predicted places
    // go into the reach.
    if (lead.result == TrackResult::lost) {
        t.reach = unite(t.reach, from(other).reach);
        return t;
    }
    // How sure the verdict is: the surer walk's confidence, but no more than the walks agree.
    const float agreement = static_cast<float>(iou(lead.box, other.box));
    if (lead.result == TrackResult::tracked && agreement >= kWalksAgree) {
        // Confidences of 0.9 and 0.7 with an overlap of 0.8 give 0.8.
        t.confidence = std::min(std::max(lead.confidence, other.confidence), agreement);
        return t;
    }
    t.result = TrackResult::uncertain;
    // A lost walk adds no reach and sets no limit. Two tracked boxes with confidences 0.9 and 0.8
    // that overlap by 0.2 come out uncertain at 0.2, with both reaches covered.
    if (other.result != TrackResult::lost) {
        t.reach = unite(t.reach, from(other).reach);
        t.confidence = std::min(t.confidence, agreement);
    }
    t.confidence = capped(t.result, t.confidence);
    return t;
}

Rect cover_rect(const FrameTrack& t, const Rect& frame, bool fail_secure) {
    switch (t.result) {
        case TrackResult::anchored: return intersect(with_margin(t.box), frame);
        case TrackResult::lost:
            if (fail_secure) return frame;
            [[fallthrough]];
        case TrackResult::tracked:
        case TrackResult::uncertain: return intersect(found_cover(unite(t.box, t.reach)), frame);
    }
    // A value outside the enum gets the widest cover.
    return frame;
}

}  // namespace qx_redact

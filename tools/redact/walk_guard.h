// Checks the sightings of one walk against the motion the walk has shown. A tracker that jumps
// from its target to a look-alike passing close by still reports a good match; what gives it away
// is the jump. From such a jump until the walk comes back onto the predicted path, moving as the
// target moved before the jump (a look-alike crossing that path does not count), its sightings
// count as uncertain, and their cover also takes in the box where the motion would have taken the
// target, widened as the frames since the walk was last sure add up. The first steps of a walk
// learn the velocity, so they may move further: an anchor says where the target is, not how fast.
// A sighting the walk is sure of covers its box widened by a frame's move of the target: the
// tracker's box trails a moving target, and a walker's swinging limbs reach about that far ahead.
// Used by the thread of its walk.
#pragma once

#include "sighting.h"

namespace qx_redact {

class WalkGuard {
public:
    explicit WalkGuard(const Rect& anchor);

    // Checks the next sighting of the walk (full-frame pixels), marking and widening it in place.
    void check(Sighting* s);

private:
    Rect predicted() const;
    Rect widened_by_motion(const Rect& r) const;

    double m_cx, m_cy;  // centre of the last box the walk was sure of
    double m_w, m_h;
    double m_vx = 0, m_vy = 0;  // pixels per frame, in the walk's direction
    int m_since = 0;            // frames since that box
    int m_trusted = 0;          // steps the velocity has been learned from
    double m_last_x, m_last_y;  // centre of the walk's last sighting that was not lost
    bool m_doubtful = false;
};

}  // namespace qx_redact

// Checks the sightings of one walk against the motion the walk has shown. A tracker that jumps
// from its target to a look-alike passing close by still reports a good match; what gives it away
// is the jump. A tracker that stays behind on something still while its target walks on (a
// neighbour, a post) also reports a good match; when the walk starts with the target's motion
// known from the frames before its anchor, what gives that away is the box falling behind that
// pace (without it, a target that slows down could not be told from a tracker left behind). From
// either until the walk comes back onto the predicted path, moving as
// the target moved before (a look-alike crossing that path does not count), its sightings count
// as uncertain, and their cover also takes in the box where the motion would have taken the
// target, widened as the frames since the walk was last sure add up. The first steps of a walk
// learn the velocity, so they may move further (an anchor says where the target is, not how fast)
// unless the walk starts with a motion known from the frames before its anchor.
// A sighting the walk is sure of covers its box and a frame's move ahead of it: the tracker's box
// trails a moving target.
// Used by the thread of its walk.
#pragma once

#include <optional>

#include "sighting.h"

namespace qx_redact {

// Pixels per frame, in the direction of a walk.
struct Motion {
    double vx = 0;
    double vy = 0;
};

// Pixels a frame: a target moving slower than this is taken to stand, and has no pace to fall
// behind.
inline constexpr double kSlowestPace = 2;

class WalkGuard {
public:
    explicit WalkGuard(const Rect& anchor, std::optional<Motion> known = std::nullopt);

    // Checks the next sighting of the walk (full-frame pixels), marking and widening it in place.
    void check(Sighting* s);

private:
    Rect predicted() const;
    Rect moved_ahead(const Rect& r) const;
    bool fell_behind(double cx, double cy);
    void doubt(Sighting* s) const;

    double m_cx, m_cy;  // centre of the last box the walk was sure of
    double m_w, m_h;
    double m_vx = 0, m_vy = 0;  // pixels per frame, in the walk's direction
    int m_since = 0;            // frames since that box
    int m_trusted = 0;          // steps the velocity has been learned from
    double m_last_x, m_last_y;  // centre of the walk's last sighting that was not lost
    bool m_doubtful = false;
    // The pace: the known motion, slowly learning the walk's; where it takes the target since
    // the box last kept up with it, and how far the box has fallen behind it.
    bool m_paced = false;
    Motion m_pace;
    double m_pace_x, m_pace_y;
    double m_behind = 0;
};

}  // namespace qx_redact

// Where the mosaic goes for one target, frame by frame: the tracked rectangle with a small margin
// (the tracker's box can trail a moving target by a pixel or two), clipped to the frame. With
// fail-secure, while the tracker has lost the target, that cover widens by a quarter of the
// target's size per lost frame (centred on the last position) until it is found again.
// Used by the main thread only.
#pragma once

#include "rect.h"
#include "track_result.h"

namespace qx_redact {

// The margin added on each side of a tracked box of `size` pixels (width or height): a tenth of
// it, at least 2 and at most 16 pixels.
int cover_margin(int size);

// The tracked box with its margins.
Rect with_margin(const Rect& tracked);

class CoverArea {
public:
    CoverArea(int frame_width, int frame_height, bool fail_secure);

    // The rectangle to cover in this frame, given the tracker's rectangle and result.
    Rect next(const Rect& tracked, TrackResult result);

    int lost_frames() const { return m_lost; }

private:
    Rect m_frame;
    bool m_fail_secure;
    int m_lost = 0;
};

}  // namespace qx_redact

// Where the mosaic goes for one target, frame by frame. Normally the tracked rectangle; with
// fail-secure, while the tracker has lost the target, the last position widened by a quarter of
// the target's size per lost frame (centred on it, clipped to the frame) until it is found again.
// Used by the main thread only.
#pragma once

#include "rect.h"
#include "track_result.h"

namespace qx_redact {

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

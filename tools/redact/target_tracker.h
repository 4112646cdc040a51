// One target followed by the appearance tracker of the Pursek library (QX_V4_*), in either
// direction through the frames. Used by one thread at a time; holds no lock.
#pragma once

#include <string>

#include <qx/image/bitmap.h>

#include "sighting.h"

class qx_V4Tracking_ct;

namespace qx_redact {

class TargetTracker {
public:
    TargetTracker() = default;
    ~TargetTracker();
    TargetTracker(const TargetTracker&) = delete;
    TargetTracker& operator=(const TargetTracker&) = delete;

    // Learns the target `rect` of `frame`. False with a reason when the tracker refuses it.
    bool anchor(const qx_bitmap_st& frame, const Rect& rect, std::string* why);

    // Looks for the target in the next frame of the walk (the frames after the anchor, or those
    // before it in reverse). False with a reason when the tracker refused the frame.
    bool search(const qx_bitmap_st& frame, Sighting* out, std::string* why);

private:
    qx_V4Tracking_ct* m_tracker = nullptr;
};

}  // namespace qx_redact

// One walk of one target through tracking-size frames: the tracker and the check of its path,
// boxes converted to full-frame pixels. Used by the thread of its walk; holds no lock.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "image.h"
#include "sighting.h"
#include "target_tracker.h"
#include "tracking_scale.h"
#include "walk_guard.h"

namespace qx_redact {

class Walker {
public:
    explicit Walker(const TrackingScale& scale) : m_scale(scale) {}

    // Starts at the anchor `rect` (full-frame pixels) in the tracking-size `frame`, with the
    // target's motion when the frames before the anchor showed it.
    bool start(const BgrImage& frame, const Rect& rect, std::optional<Motion> known, std::string* why);
    // Looks for the target in the walk's next frame.
    bool step(const BgrImage& frame, Sighting* out, std::string* why);

private:
    const TrackingScale& m_scale;
    TargetTracker m_tracker;
    std::unique_ptr<WalkGuard> m_guard;
};

}  // namespace qx_redact

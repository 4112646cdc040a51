// The tracking of a run over the stored frames: every walk of every target up to its last anchor,
// on several threads (walks share nothing but the store), then each frame's verdict joined from
// the two directions. What follows a target's last anchor is seen from one side only; the render
// pass walks it live.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "frame_store.h"
#include "run_failure.h"
#include "target_plan.h"
#include "track_join.h"
#include "tracking_scale.h"

namespace qx_redact {

// Per target (in the order of the plans), the verdict of each frame first..last of a run.
using TrackTable = std::vector<std::vector<FrameTrack>>;

// Hears how many of `total` frame searches are done; called on the calling thread.
using TrackProgress = std::function<void(long long done, long long total)>;

// Fills `table` for frames first..last: the anchors, and the frames up to each target's last anchor
// tracked over `store` (which holds the frames those walks visit; anchors in full-frame pixels,
// converted with `scale`); the frames after a target's last anchor are left lost for the caller.
// Stops when the run is interrupted. The first failure names the target and the frame; `input`
// names the video in it.
std::optional<RunFailure> track_targets(const FrameStore& store, int first, int last, const TrackingScale& scale,
                                        const std::vector<TargetPlan>& targets, const std::string& input,
                                        const TrackProgress& progress, TrackTable* table);

}  // namespace qx_redact

// The tracking of a run: every walk of every target over the stored frames, on several threads
// (walks share nothing but the store), then each frame's verdict joined from the two directions.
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

// Per target (in the order of the plans), the verdict of each frame first..last of the store.
using TrackTable = std::vector<std::vector<FrameTrack>>;

// Hears how many of `total` frame searches are done; called on the calling thread.
using TrackProgress = std::function<void(long long done, long long total)>;

// Tracks every target of `targets` over the frames of `store` (anchors in full-frame pixels,
// converted with `scale`). Stops when the run is interrupted. The first failure names the target
// and the frame; `input` names the video in it.
std::optional<RunFailure> track_targets(const FrameStore& store, const TrackingScale& scale,
                                        const std::vector<TargetPlan>& targets, const std::string& input,
                                        const TrackProgress& progress, TrackTable* table);

}  // namespace qx_redact

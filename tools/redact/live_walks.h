// The walks after each target's last anchor: seen from one side only, they need no stored frames
// and are made while the video is written, one frame after another.
// Used by the thread that works on the frames being written; holds no lock.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "run_failure.h"
#include "target_plan.h"
#include "track_pass.h"
#include "walker.h"

namespace qx_redact {

class LiveWalks {
public:
    // For the targets of a run whose verdicts cover frames first..last.
    LiveWalks(const TrackingScale& scale, const std::vector<TargetPlan>& targets, int first, int last);

    // The last frame the stored frames must reach: the latest last anchor (first when none is later).
    int stored_last() const;
    // True when frame `n` takes part in a live walk.
    bool wants(int n) const;
    // Walks frame `n` (given at tracking size; frames come in order), writing the verdicts of the
    // targets past their last anchor into `table`. The failure names `input`, the frame and the target.
    std::optional<RunFailure> step(int n, const BgrImage& frame, const std::string& input, TrackTable* table);

private:
    const TrackingScale& m_scale;
    const std::vector<TargetPlan>& m_targets;
    int m_first;
    int m_last;
    std::vector<int> m_from;  // per target: its last anchor in first..last, -1 for none
    std::vector<std::unique_ptr<Walker>> m_walkers;
};

}  // namespace qx_redact

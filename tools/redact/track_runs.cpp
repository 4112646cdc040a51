/*
 * Splits the frames around each target's anchors into walks that stop just short of the
 * neighbouring anchors. It needs the anchors in ascending order, one per frame, as plan_targets
 * delivers them.
 */
#include "track_runs.h"

namespace qx_redact {

// Anchors at 10 and 20 in frames 0..30 give 10 back to 0, 10 on to 19, and 20 back to 11.
std::vector<TrackRun> plan_runs(const std::vector<TargetPlan>& targets, int first, int last) {
    std::vector<TrackRun> runs;
    for (size_t t = 0; t < targets.size(); ++t) {
        const std::vector<Anchor>& a = targets[t].anchors;
        int previous = first - 1;  // the anchor before the current one, or the frame before the range
        for (size_t k = 0; k < a.size(); ++k) {
            if (a[k].frame < first || a[k].frame > last) continue;
            size_t next = k + 1;
            while (next < a.size() && a[next].frame < first) ++next;
            // Anchors in adjacent frames have nothing between them, so neither test adds a walk.
            if (a[k].frame - 1 > previous) runs.push_back({t, k, -1, previous + 1});
            if (next < a.size() && a[next].frame <= last && a[next].frame - 1 > a[k].frame)
                runs.push_back({t, k, +1, a[next].frame - 1});
            previous = a[k].frame;
        }
    }
    return runs;
}

int last_anchor(const TargetPlan& target, int first, int last) {
    int found = -1;
    for (const Anchor& a : target.anchors)
        if (a.frame >= first && a.frame <= last) found = a.frame;
    return found;
}

}  // namespace qx_redact

#include "live_walks.h"

#include <algorithm>
#include <cmath>

#include "exit_codes.h"
#include "track_runs.h"

namespace qx_redact {
namespace {

constexpr int kMotionFrames = 4;  // frames before an anchor whose boxes tell the target's motion

Motion motion_between(const Rect& a, const Rect& b, int frames) {
    return {(b.x + b.w / 2.0 - a.x - a.w / 2.0) / frames, (b.y + b.h / 2.0 - a.y - a.h / 2.0) / frames};
}

// The motion of a target before its anchor at frame `n`: over the frames just before it where
// the walks were sure of the target (the anchor's own box left out: a box drawn by hand may sit
// differently on the target than the tracker's). Where they saw it stand, or were not sure, the
// anchor before tells how the target moved since: both walks may have been held by a look-alike
// standing where the target passed.
std::optional<Motion> motion_before(const TargetPlan& target, const std::vector<FrameTrack>& verdicts, int first,
                                    int n) {
    const auto at = [&](int f) -> const FrameTrack& { return verdicts[static_cast<size_t>(f - first)]; };
    const auto sure = [&](int f) { return f >= first && at(f).result == TrackResult::tracked; };
    int from = n - 1;
    while (from > n - 1 - kMotionFrames && sure(from) && sure(from - 1)) --from;
    std::optional<Motion> seen;
    if (from < n - 2) seen = motion_between(at(from).box, at(n - 1).box, n - 1 - from);
    if (seen && std::hypot(seen->vx, seen->vy) >= kSlowestPace) return seen;
    const Anchor* before = nullptr;
    for (const Anchor& a : target.anchors)
        if (a.frame >= first && a.frame < n) before = &a;
    if (before) return motion_between(before->rect, at(n).box, n - before->frame);
    return seen;
}

}  // namespace

LiveWalks::LiveWalks(const TrackingScale& scale, const std::vector<TargetPlan>& targets, int first, int last)
    : m_scale(scale), m_targets(targets), m_first(first), m_last(last), m_walkers(targets.size()) {
    for (const TargetPlan& t : targets) m_from.push_back(last_anchor(t, first, last));
}

int LiveWalks::stored_last() const { return std::max(m_first, *std::max_element(m_from.begin(), m_from.end())); }

bool LiveWalks::wants(int n) const {
    if (n < m_first || n > m_last) return false;
    return std::any_of(m_from.begin(), m_from.end(), [n](int from) { return from >= 0 && n >= from; });
}

std::optional<RunFailure> LiveWalks::step(int n, const BgrImage& frame, const std::string& input, TrackTable* table) {
    for (size_t t = 0; t < m_targets.size(); ++t) {
        if (m_from[t] < 0 || n < m_from[t] || n > m_last) continue;
        FrameTrack& verdict = (*table)[t][static_cast<size_t>(n - m_first)];
        std::string error;
        bool ok;
        if (n == m_from[t]) {
            m_walkers[t] = std::make_unique<Walker>(m_scale);
            ok = m_walkers[t]->start(frame, verdict.box, motion_before(m_targets[t], (*table)[t], m_first, n), &error);
        } else {
            Sighting s;
            ok = m_walkers[t]->step(frame, &s, &error);
            verdict = join_sightings(s, {});
        }
        if (!ok)
            return RunFailure{kExitFailure, input + ": frame " + std::to_string(n) + ": target " +
                                                std::to_string(m_targets[t].number) + ": " + error};
    }
    return std::nullopt;
}

}  // namespace qx_redact

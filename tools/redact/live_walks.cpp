#include "live_walks.h"

#include <algorithm>

#include "exit_codes.h"
#include "track_runs.h"

namespace qx_redact {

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
            ok = m_walkers[t]->start(frame, verdict.box, &error);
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

/*
 * Carries a set of targets through the frames. Each call to track first takes the specs that have
 * come due, which either re-anchor a started target or add one, then has the remaining targets
 * followed, and last derives every cover from box and result. Specs are sorted and m_next_spec
 * only moves forward, so frames must be passed in ascending order.
 */
#include "target_set.h"

#include <algorithm>

namespace qx_redact {

int pick_reanchored(const std::vector<Rect>& boxes, const std::vector<int>& started_at, const Rect& rect, int frame) {
    int best = -1;
    // Starting at 0 means an overlap must have some area to count. Areas of 0, 40 and 40 pick
    // index 1, as a tie stays with the earlier target.
    long long best_area = 0;
    for (size_t i = 0; i < boxes.size(); ++i) {
        // Keeps two overlapping boxes given for the same frame as two targets.
        if (started_at[i] >= frame) continue;
        const long long a = intersect(boxes[i], rect).area();
        if (a > best_area) {
            best_area = a;
            best = static_cast<int>(i);
        }
    }
    return best;
}

TargetSet::TargetSet(std::vector<TargetSpec> specs, int frame_width, int frame_height, bool fail_secure)
    : m_specs(std::move(specs)), m_width(frame_width), m_height(frame_height), m_fail_secure(fail_secure) {
    // Stable, so specs of the same frame keep their given order, which decides their numbers.
    std::stable_sort(m_specs.begin(), m_specs.end(),
                     [](const TargetSpec& a, const TargetSpec& b) { return a.frame < b.frame; });
}

bool TargetSet::track(int n, const qx_bitmap_st& frame, std::string* error) {
    std::vector<bool> anchored(m_targets.size(), false);
    for (; m_next_spec < m_specs.size() && m_specs[m_next_spec].frame <= n; ++m_next_spec) {
        const TargetSpec& spec = m_specs[m_next_spec];
        // Collected again for each spec, because the one before may have moved a box or added a
        // target.
        std::vector<Rect> boxes;
        std::vector<int> started;
        for (const TargetState& t : m_targets) {
            boxes.push_back(t.box);
            started.push_back(t.started_at);
        }
        const int again = pick_reanchored(boxes, started, spec.rect, n);
        TargetState* t;
        if (again >= 0) {
            t = &m_targets[static_cast<size_t>(again)];
            anchored[static_cast<size_t>(again)] = true;
        } else {
            m_targets.push_back({static_cast<int>(m_targets.size()) + 1, n, {}, {}, TrackResult::anchored, {},
                                 CoverArea(m_width, m_height, m_fail_secure)});
            // Grows together with m_targets, so that the loop over all targets below can use one
            // index for both.
            anchored.push_back(true);
            // Taken after the push_back, which may move the elements.
            t = &m_targets.back();
        }
        t->box = spec.rect;
        t->result = TrackResult::anchored;
        if (!t->tracker.anchor(frame, spec.rect)) {
            *error = "target " + std::to_string(t->number) + " (" + std::to_string(spec.rect.x) + "," +
                     std::to_string(spec.rect.y) + "," + std::to_string(spec.rect.w) + "," +
                     std::to_string(spec.rect.h) + ") in frame " + std::to_string(n) +
                     ": the tracker could not learn it";
            return false;
        }
    }
    for (size_t i = 0; i < m_targets.size(); ++i) {
        TargetState& t = m_targets[i];
        if (!anchored[i]) {
            std::string why;
            if (!t.tracker.follow(frame, &t.box, &t.result, &why)) {
                *error = "target " + std::to_string(t.number) + " in frame " + std::to_string(n) + ": " + why;
                return false;
            }
        }
        t.cover = t.area.next(t.box, t.result);
    }
    return true;
}

}  // namespace qx_redact

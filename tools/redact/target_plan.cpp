/*
 * Merges boxes from two sources into one list of anchors per target number. Numbers in use are
 * collected first, then the specs are entered, then the rows. That order matters: try_emplace
 * keeps the box already there, which is how a spec wins over a row for the same frame.
 */
#include "target_plan.h"

#include <algorithm>
#include <map>
#include <set>

namespace qx_redact {
namespace {

std::string anchor_text(int number, const Rect& r, int frame) {
    return std::to_string(number) + ":" + std::to_string(r.x) + "," + std::to_string(r.y) + "," +
           std::to_string(r.w) + "," + std::to_string(r.h) + "@" + std::to_string(frame);
}

}  // namespace

bool plan_targets(const std::vector<TargetSpec>& specs, const std::vector<GivenBox>& boxes,
                  std::vector<TargetPlan>* out, std::string* error) {
    // Filled completely before any number is handed out. Specs with IDs 0, 2, 0 and a row for
    // target 1 give the two unnumbered specs 3 and 4.
    std::set<int> taken;
    for (const TargetSpec& s : specs)
        if (s.id > 0) taken.insert(s.id);
    for (const GivenBox& b : boxes) taken.insert(b.target);

    // Per target, per frame: the box and whether the command line gave it.
    struct Given {
        Rect rect;
        bool from_command_line;
    };
    std::map<int, std::map<int, Given>> anchors;
    int next_free = 1;
    for (const TargetSpec& s : specs) {
        int number = s.id;
        if (number == 0) {
            while (taken.count(next_free)) ++next_free;
            number = next_free;
            taken.insert(number);
        }
        auto [it, added] = anchors[number].try_emplace(s.frame, Given{s.rect, true});
        // The same box given twice passes; only a different one is an error.
        if (!added && !(it->second.rect == s.rect)) {
            *error = "--target " + anchor_text(number, s.rect, s.frame) + ": target " + std::to_string(number) +
                     " already has the box " + anchor_text(number, it->second.rect, s.frame);
            return false;
        }
    }
    for (const GivenBox& b : boxes) anchors[b.target].try_emplace(b.frame, Given{b.rect, false});

    out->clear();
    // Both maps iterate in ascending order, so plans come out by number and anchors by frame,
    // which plan_runs and last_anchor rely on.
    for (const auto& [number, frames] : anchors) {
        TargetPlan plan{number, {}};
        for (const auto& [frame, given] : frames) plan.anchors.push_back({frame, given.rect});
        out->push_back(std::move(plan));
    }
    return true;
}

}  // namespace qx_redact

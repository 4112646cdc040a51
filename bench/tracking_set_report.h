// Collects the figures of a run and prints them: one plain-text table per method, one row per
// target, the targets on which a goal is missed, and the same figures as CSV. Main thread.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "tracking_set_scores.h"

namespace tracking_set {

class Report {
public:
    void add_tracker(const std::string& method, const std::string& what, const std::string& target,
                     const TrackerScore& score, double kcfMsPerFrame);  // kcfMsPerFrame < 0: KCF not run
    void add_tool(const std::string& target, const ToolScore& score);

    void print(std::FILE* out) const;
    bool write_csv(const std::string& path, std::string* error) const;

private:
    struct TrackerLine {
        std::string method, what, target;
        TrackerScore score;
        double kcfMs;
    };
    struct ToolLine {
        std::string target;
        ToolScore score;
    };
    void print_tracker(std::FILE* out, const std::string& method) const;
    void print_tool(std::FILE* out) const;
    void print_goals(std::FILE* out) const;
    const TrackerLine* find_tracker(const std::string& method, const std::string& target) const;

    std::vector<TrackerLine> m_trackers;
    std::vector<ToolLine> m_tool;
};

}  // namespace tracking_set

// The host tool end to end on a target's clip. Main thread.
#pragma once

#include <string>
#include <vector>

#include "tracking_set_scores.h"
#include "tracking_set_truth.h"

namespace tracking_set {

struct ToolOptions {
    std::string program;                 // the qx-redact executable
    int anchorEvery = 0;                 // 0: one anchor, the first true box; N: one every N frames
    std::vector<std::string> extraArgs;  // passed on as they are (e.g. --fail-secure)
};

// Runs the tool on the clip with the target's first true box (and more anchors when asked),
// reads its tracks file and scores the cover against the truth. The tool's output, tracks and
// messages (after the command line that ran it) stay in <workDir>/tool/.
ToolScore run_tool(const ToolOptions& options, const Target& target, const std::string& clip,
                   const std::string& workDir);

}  // namespace tracking_set

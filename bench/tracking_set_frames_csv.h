// Writes one method's per-frame scores on one target as CSV, beside the truth of each frame.
// Main thread.
#pragma once

#include <string>
#include <vector>

#include "tracking_set_scores.h"
#include "tracking_set_truth.h"

namespace tracking_set {

// Columns: frame (of the clip), source_frame, true_x .. true_h, x .. h, iou, cover_x .. cover_h,
// coverage, result, confidence; fields a method has no value for stay empty. False with a message.
bool write_frames_csv(const std::string& path, const Target& target, const std::vector<FrameScore>& frames,
                      std::string* error);

}  // namespace tracking_set

// A target's frames cut out of its source video into a lossless clip, so that every method starts
// at the clip's frame 0 (the target's first true box) and sees the same pixels. Main thread.
#pragma once

#include <string>

#include "tracking_set_truth.h"

namespace tracking_set {

// Runs ffmpeg to write <workDir>/clips/<name>-<first>-<last>-<source>.mp4 unless it is there already
// (clips are written under a temporary name and renamed, so a present clip is complete).
// Returns its path, or empty with a message naming the video and the failure.
std::string make_clip(const Target& target, const std::string& workDir, std::string* error);

}  // namespace tracking_set

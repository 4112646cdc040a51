// The frames of a run on three threads: a reader thread loads the next frames (and makes their
// tracking copies) while the calling thread works on one (tracking, covers) and a writer thread
// encodes the ones before it. Frames reach the work and the encoder in order.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "frame_loader.h"
#include "image.h"
#include "plane_frame.h"
#include "run_failure.h"
#include "video_writer.h"

namespace qx_redact {

// Makes what the work on frame `n` needs besides the frame itself (its copy at tracking size, when
// a tracker wants it), on the reader thread as soon as the frame is loaded; must share nothing
// with the work but what neither changes. A failure stops the run.
using FramePrep = std::function<std::optional<RunFailure>(int n, const PlaneFrame& frame, BgrImage* small)>;
// Does what a run does to frame `n` (in place), given what the prep made, on the calling thread;
// a failure stops the run.
using FrameWork = std::function<std::optional<RunFailure>(int n, PlaneFrame& frame, const BgrImage& small)>;

// Loads frames 0 to `frames` - 1 through `in`, hands each to `prep` and then `work` and writes it
// to `out`; stops between frames when the run is interrupted. `input` and `output` name the files
// in error lines. The first failure, or nothing when every frame was written. `in` and `out` are
// used by one thread at a time.
std::optional<RunFailure> run_frame_pipeline(FrameLoader& in, int frames, VideoWriter& out, const std::string& input,
                                             const std::string& output, const FramePrep& prep, const FrameWork& work);

}  // namespace qx_redact

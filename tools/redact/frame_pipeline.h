// The frames of a run on three threads: a reader thread decodes the next frames while the calling
// thread works on one (tracking, mosaic) and a writer thread encodes the ones before it. Frames
// reach the work and the encoder in order.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "encoder_frame.h"
#include "run_failure.h"
#include "video_reader.h"
#include "video_writer.h"

namespace qx_redact {

// Does what a run does to frame `n` (in place), on the calling thread; a failure stops the run.
using FrameWork = std::function<std::optional<RunFailure>(int n, EncoderFrame& frame)>;

// Reads every frame of `in`, hands it to `work` and writes it to `out`; stops between frames when
// the run is interrupted. `input` and `output` name the files in error lines. The first failure,
// or nothing when every frame was written. `in` and `out` are used by one thread at a time.
std::optional<RunFailure> run_frame_pipeline(VideoReader& in, VideoWriter& out, const std::string& input,
                                             const std::string& output, const FrameWork& work);

}  // namespace qx_redact

// Frame times from the decoder's own frame numbering (its index), which stays right where the
// packets do not match the frames one for one (a damaged packet that gives no picture).
#pragma once

#include "source_facts.h"
#include "video_reader.h"

namespace qx_redact {

// Replaces `facts`' frame times by those the decoder's index gives for each of `in`'s frames,
// counted from the first frame's time in `facts`. Keeps them (and returns false) when the index
// does not time every frame: a file without time stamps, a stream of key frames only.
bool adopt_decoder_times(const VideoReader& in, SourceFacts* facts);

}  // namespace qx_redact

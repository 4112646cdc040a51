// The second ffmpeg step of a run: the encoded video and INPUT's audio into one file.
#pragma once

#include <string>

namespace qx_redact {

// Writes `output` from the video stream of `video` and the audio streams of `input` (none is
// fine), copying the audio as it is; when the container refuses that codec, the audio is
// encoded as AAC instead and `reencoded` set. Stops early when the run is interrupted.
// False with a reason.
bool mux_audio(const std::string& ffmpeg, const std::string& video, const std::string& input,
               const std::string& output, bool* reencoded, std::string* error);

}  // namespace qx_redact

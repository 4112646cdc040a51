// The command lines of the ffmpeg steps of a run.
#pragma once

#include <string>
#include <vector>

namespace qx_redact {

struct FrameRate {
    int num = 25;
    int den = 1;
    double value() const { return static_cast<double>(num) / den; }
};

// The exact rate behind a rate stored as a float (29.97003 -> 30000/1001, 25 -> 25/1): the
// smallest denominator up to 1001 whose fraction rounds to the same float.
FrameRate frame_rate_from_float(float fps);

struct EncodeSettings {
    int width = 0;   // the (even) size of the frames written
    int height = 0;
    FrameRate rate;
    int crf = 18;
    std::string preset = "medium";
};

// The command line for the encoder's ffmpeg child: raw bgr24 frames in, H.264 in 4:2:0 out,
// as fast as the frames come (no real-time pacing). The encoder puts its pipe in place of the
// "-" input and appends the output path itself.
std::string encoder_command_line(const EncodeSettings& settings);

// The argument vector of the step that copies INPUT's audio beside the encoded video into
// `output`. With `reencode_audio` the audio is encoded as AAC (for containers that cannot
// hold the source's audio codec).
std::vector<std::string> audio_mux_arguments(const std::string& ffmpeg, const std::string& video,
                                             const std::string& input, const std::string& output,
                                             bool reencode_audio);

}  // namespace qx_redact

// OUTPUT written through the encoder of the Movara plug-in (Encoder_OpenEx with our own ffmpeg
// command line, Encoder_AddFrame per frame, Encoder_Save at the end).
// Used by the main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "ffmpeg_commands.h"

namespace qx_redact {

class VideoWriter {
public:
    VideoWriter() = default;
    ~VideoWriter();
    VideoWriter(const VideoWriter&) = delete;
    VideoWriter& operator=(const VideoWriter&) = delete;

    // Starts the encoder writing `path` (absolute). False with a reason.
    bool open(const std::string& path, const EncodeSettings& settings, std::string* error);

    // Writes one packed bgr24 frame of the settings' size. False with a reason.
    bool add(const uint8_t* bgr, std::string* error);

    // Finishes the file: the encoder's input ends and its child completes the output.
    bool finish(std::string* error);

private:
    void* m_encoder = nullptr;
    std::string m_path;
    long long m_frame_bytes = 0;
};

}  // namespace qx_redact

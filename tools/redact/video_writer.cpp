#include "video_writer.h"

#include <qx/plugin/plugin_api.h>

#include "wide_path.h"

namespace qx_redact {

VideoWriter::~VideoWriter() { Encoder_Destroy(m_encoder); }

bool VideoWriter::open(const std::string& path, const EncodeSettings& settings, std::string* error) {
    std::wstring wide_path;
    if (!to_wide_path(path, &wide_path, error)) return false;
    std::wstring command;
    for (char c : encoder_command_line(settings)) command.push_back(static_cast<wchar_t>(c));
    m_encoder = Encoder_Create();
    if (!m_encoder) {
        *error = "cannot create an encoder (out of memory)";
        return false;
    }
    const int rc = Encoder_OpenEx(m_encoder, wide_path.c_str(), command.c_str());
    if (rc != 0) {
        *error = rc == -2 ? "the ffmpeg program did not start or did not connect to the encoder"
                          : "the encoder refused to start (code " + std::to_string(rc) + ")";
        return false;
    }
    m_path = path;
    m_frame_bytes = 0;
    return true;
}

bool VideoWriter::add(const uint8_t* bgr, std::string* error) {
    const int rc = Encoder_AddFrame(m_encoder, nullptr, const_cast<uint8_t*>(bgr), nullptr);
    if (rc <= 0) {
        *error = "the encoder did not take the frame (the ffmpeg program stopped; its own message is above)";
        return false;
    }
    return true;
}

bool VideoWriter::finish(std::string* error) {
    const int rc = Encoder_Save(m_encoder, nullptr, nullptr);
    if (rc != 0) {
        *error = "the encoder could not finish the file (code " + std::to_string(rc) + ")";
        return false;
    }
    return true;
}

}  // namespace qx_redact

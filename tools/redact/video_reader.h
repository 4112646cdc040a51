// INPUT read frame by frame through the decoder of the Movara plug-in (Decoder_*).
// Used by the main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace qx_redact {

class VideoReader {
public:
    VideoReader() = default;
    ~VideoReader();
    VideoReader(const VideoReader&) = delete;
    VideoReader& operator=(const VideoReader&) = delete;

    // Opens `path` and learns its size and rate. False with a reason.
    bool open(const std::string& path, std::string* error);

    // Waits until the decoder has indexed the file (`on_indexing` hears the number of frames
    // indexed so far): reading frame by frame is much faster then, and the index gives the exact
    // frame count. False with a reason when there are no frames.
    bool wait_for_index(const std::function<void(int)>& on_indexing, std::string* error);

    // The 24-bit picture of `frame` (rows top-down, `stride()` bytes apart), valid until the next
    // read. Null with a reason when the decoder cannot deliver that frame.
    const uint8_t* read(int frame, std::string* error);

    int width() const { return m_width; }
    int height() const { return m_height; }
    size_t stride() const { return m_stride; }
    int frame_count() const { return m_frame_count; }
    float frame_rate() const { return m_frame_rate; }

private:
    void* m_decoder = nullptr;
    int m_width = 0;
    int m_height = 0;
    size_t m_stride = 0;
    int m_frame_count = 0;
    float m_frame_rate = 0;
};

}  // namespace qx_redact

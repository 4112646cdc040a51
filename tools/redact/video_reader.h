// INPUT read frame by frame through the decoder of the Movara plug-in (Decoder_*), pictures
// turned upright when the input is stored turned (its display matrix), so that everything after
// works in the coordinates the user sees. Used by one thread at a time: the main thread opens it
// and reads the frames to track, then the frame pipeline's reader thread reads every frame to
// write while the main thread only asks the sizes and the count, which stay as open() and
// set_display_turns() left them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <qx/plugin/plugin_api.h>

namespace qx_redact {

class VideoReader {
public:
    VideoReader() = default;
    ~VideoReader();
    VideoReader(const VideoReader&) = delete;
    VideoReader& operator=(const VideoReader&) = delete;

    // Opens `path` and learns its size and rate; the decoder keeps its frame index in
    // `index_path` (empty: beside the video). False with a reason; open_code() then holds the
    // decoder's result.
    bool open(const std::string& path, std::string* error, const std::string& index_path = {});
    int open_code() const { return m_open_code; }

    // Waits until the decoder has indexed the file (`on_indexing` hears the number of frames
    // indexed so far): reading frame by frame is much faster then, and the index gives the exact
    // frame count. False with a reason when there are no frames.
    bool wait_for_index(const std::function<void(int)>& on_indexing, std::string* error);

    // Turns every picture by `turns` clockwise quarter turns (0 to 3) from now on.
    void set_display_turns(int turns);

    // The 24-bit picture of `frame` (rows top-down, `stride()` bytes apart), valid until the next
    // read. Null with a reason when the decoder cannot deliver that frame.
    const uint8_t* read(int frame, std::string* error);

    // `frame` as decoded: the decoder's planes in the stored orientation (the display turns are
    // not applied), valid until the next read. Null with a reason when the decoder cannot deliver
    // that frame.
    const QX_FramePlanes_st* read_planes(int frame, std::string* error);

    // Whether `frame` is a key frame and its time in seconds after frame 0 (NaN for files without
    // time stamps), from the decoder's index; false while the index does not know the frame.
    bool frame_facts(int frame, bool* key, double* seconds) const;

    // The upright picture's size and row length.
    int width() const { return m_turns & 1 ? m_height : m_width; }
    int height() const { return m_turns & 1 ? m_width : m_height; }
    size_t stride() const { return m_turns ? static_cast<size_t>(width()) * 3 : m_stride; }
    int frame_count() const { return m_frame_count; }
    int display_turns() const { return m_turns; }
    float frame_rate() const { return m_frame_rate; }

private:
    const uint8_t* upright(const uint8_t* stored, std::string* error);

    void* m_decoder = nullptr;
    int m_open_code = 0;
    int m_width = 0;
    int m_height = 0;
    size_t m_stride = 0;
    int m_frame_count = 0;
    float m_frame_rate = 0;
    int m_turns = 0;
    std::vector<uint8_t> m_upright;  // the turned picture, when m_turns is not 0
    QX_FramePlanes_st m_planes{};    // the last frame's planes
};

}  // namespace qx_redact

// qx.Video: a video file read by frame number, frames as NumPy arrays.
// Any Python thread may call it; m_lock guards the decoder, and the GIL is released while decoding.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include "redact/video_reader.h"

namespace qx::python {

class Video {
public:
    // Opens `path`, keeping its frame index in `index_path` (empty: "<path>.idx" beside it);
    // FileNotFoundError when there is no such file, qx.Error when it is no video.
    Video(const std::string& path, const std::string& index_path, bool rgb);

    // The exact frame count (waits, without the GIL, until the decoder has indexed the file).
    int length();
    // Frame `n` (negative counts from the end) as a (height, width, 3) uint8 array.
    pybind11::array_t<uint8_t> frame(int n);
    // Frames start, start + step, ... before stop, as one (count, height, width, 3) array.
    pybind11::array_t<uint8_t> frames(const pybind11::slice& range);

    double fps() const;
    pybind11::tuple size() const;
    // Presentation time of frame n in seconds after frame 0 (from the index; n / fps for files
    // without time stamps), and the frame shown at a time.
    double time(int n);
    int frame_at(double seconds);
    // Numbers of the key frames.
    std::vector<int> keyframes();

    void close();
    bool closed() const { return !m_reader; }
    const std::string& path() const { return m_path; }

private:
    qx_redact::VideoReader& reader() const;
    int resolve(int n);
    // Decodes frame n into `out` (height * width * 3 bytes). Called without the GIL.
    bool read_into(int n, uint8_t* out, std::string* error);
    // Fills m_times and m_keys once the index is complete. Called without the GIL.
    void learn_frames();

    std::string m_path;
    bool m_rgb;
    std::mutex m_lock;  // guards m_reader and m_indexed: one decode at a time per video
    std::unique_ptr<qx_redact::VideoReader> m_reader;
    bool m_indexed = false;
    std::vector<double> m_times;  // per frame, seconds after frame 0 (guarded by m_lock)
    std::vector<int> m_keys;      // key frame numbers (guarded by m_lock)
};

void add_video(pybind11::module_& module);

}  // namespace qx::python

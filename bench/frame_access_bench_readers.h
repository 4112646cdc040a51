// Frame access by number through each library a host could pick, called the way its own users call
// it, behind one interface so that every measure and the frame check run the same code for all.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace frame_access {

// A delivered 24-bit BGR picture (top-down rows `stride` bytes apart), owned by the reader and
// valid until its next call; data is null when no frame came.
struct picture_st {
    const std::uint8_t* data = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0;
};

// One open file. Used by one thread; every call may block while the library decodes.
class frame_reader_it {
public:
    virtual ~frame_reader_it() = default;
    // Returns once the reader can hand out any frame without building more of its index (at once
    // for readers whose index is complete when they open, or that have none).
    virtual void wait_index_complete() = 0;
    // The next frame of a sequential read that starts at frame 0 on a fresh reader.
    virtual picture_st next() = 0;
    // Frame `n` in presentation order, in any order of requests.
    virtual picture_st frame(int n) = 0;
};

// How a reader is opened: `cold` removes its index file first, so that the open builds the index;
// otherwise the index file left by an earlier open is used when the reader has one.
using reader_factory_ft = std::unique_ptr<frame_reader_it> (*)(const std::string& path, bool cold);

struct reader_kind_st {
    const char* name;
    reader_factory_ft open;  // throws std::runtime_error when the file cannot be opened
    bool peer;               // a library we compare against (not ours)
};

std::unique_ptr<frame_reader_it> open_ours(const std::string& path, bool cold);
std::unique_ptr<frame_reader_it> open_ffms2(const std::string& path, bool cold);
std::unique_ptr<frame_reader_it> open_opencv(const std::string& path, bool cold);

// Every reader of the comparison, in the order they are measured.
const std::vector<reader_kind_st>& reader_kinds();

// The reader called `name`, or null.
const reader_kind_st* find_reader(const std::string& name);

// Decoding threads given to FFMS2: the processors this process may run on, which is also what
// OpenCV (which takes no thread count) and FFmpeg's automatic choice, taken by our player and by
// the `ffmpeg` reference, go by.
int decode_threads();

}  // namespace frame_access

// Generated test media: every frame carries its frame number as large black and white blocks over
// a moving texture, encoded by the real `ffmpeg` program. Files are made once per build tree into
// the shared media folder (qx_test::media_dir()) and then reused by every test.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qx_test::media {

// One file of the catalogue.
struct recipe_st {
    std::string name;         // file name inside the media folder, e.g. "gop12_bframes.mp4"
    int width = 0;
    int height = 0;
    int frames = 0;           // frames a sequential decode of the finished file gives
    int container_frames = 0; // frame count the container claims (0: none or same as frames)
    std::string what;         // the edge this file covers
};

// Every file the generator can make, in a stable order.
const std::vector<recipe_st>& catalogue();

// The recipe called `name`; throws std::invalid_argument for an unknown name.
const recipe_st& recipe(const std::string& name);

// Path of the generated file `name`, making it first when it is not in the cache. Safe to call
// from parallel test processes: one makes it (under a lock file), the others wait and reuse it.
// Throws std::runtime_error when `ffmpeg` fails.
std::string make(const std::string& name);

// Path of a generated 8-bit BGR clip of the given size and length with H.264, B-frames and the
// given key-frame interval in an MP4 (for benchmarks; same cache and locking as make()).
std::string make_h264(int width, int height, int frames, int gop);

// Path of a file called `name` made in the same cache by `ffmpeg` with `args` (inputs and output
// options; the output path is appended), for media the painter cannot give: audio, cover art,
// colour bars from FFmpeg's own sources.
std::string make_with_ffmpeg(const std::string& name, const std::vector<std::string>& args);

// The frame number drawn into a 24-bit BGR picture (rows `stride` bytes apart), or -1 when the
// blocks cannot be read (damaged picture or not one of ours).
int read_frame_number(const std::uint8_t* bgr, int width, int height, int stride);

// Draws frame `number` (0..65535) into a 24-bit BGR picture: the generator's own painter.
void draw_frame(std::uint8_t* bgr, int width, int height, int stride, int number);

}  // namespace qx_test::media

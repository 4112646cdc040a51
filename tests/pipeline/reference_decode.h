// A plain sequential decode with libavcodec, independent of the player: the reference that every
// frame the player delivers is compared with.
#pragma once

#include <functional>
#include <string>
#include <vector>

struct AVFrame;
struct AVStream;

namespace qx_test {

// Decodes the best video stream of `path` from its first packet to its end with `threads` decoder
// threads (0: FFmpeg's automatic count): `onStream` sees the stream first, then `onFrame` every
// frame in output order. Throws std::runtime_error when the file cannot be opened or decoded.
void decode_every_frame(const std::string& path, int threads, const std::function<void(const AVStream*)>& onStream,
                        const std::function<void(const AVFrame*)>& onFrame);

// Block codes of every frame of `path` in presentation order (-1 where a frame has no readable
// code). Throws std::runtime_error when the file cannot be opened.
std::vector<int> reference_frame_codes(const std::string& path);

}  // namespace qx_test

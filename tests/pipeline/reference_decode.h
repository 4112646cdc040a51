// A plain sequential decode with libavcodec, independent of the player: the reference that every
// frame the player delivers is compared with.
#pragma once

#include <string>
#include <vector>

namespace qx_test {

// Block codes of every frame of `path` in presentation order (-1 where a frame has no readable
// code). Throws std::runtime_error when the file cannot be opened.
std::vector<int> reference_frame_codes(const std::string& path);

}  // namespace qx_test

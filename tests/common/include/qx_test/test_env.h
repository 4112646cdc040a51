// Where a test finds its inputs and may put its outputs.
#pragma once

#include <string>

namespace qx_test {

// The folder of generated media shared by all tests of this build tree (made on first use).
std::string media_dir();

// The source tree's root, for tests that read recipes or scripts from it.
std::string source_dir();

// The `ffmpeg` program the tests drive.
std::string ffmpeg_program();

// A fresh, empty folder inside the test's own working folder.
std::string make_temp_dir(const std::string& tag);

}  // namespace qx_test

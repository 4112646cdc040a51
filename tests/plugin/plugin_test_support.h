// Shared pieces of the plug-in tests: generated frames, what the child was told, and a check that
// no child process is left behind.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qx_test {

// Frame `number` drawn by the test-media painter, 24-bit BGR (rows `3 * width` bytes) or, with
// `alpha`, 32-bit BGRA (rows `4 * width`).
std::vector<std::uint8_t> generated_frame(int width, int height, int number, bool alpha = false);

// The lines of this process's default log file that start with `prefix` (prefix removed).
std::vector<std::string> log_lines(const std::string& prefix);

// Processes whose parent is this process.
int child_processes();

// The block codes of every frame of a file, by a plain sequential decode.
std::vector<int> frame_codes(const std::string& path);

// 0, 1, ..., frames - 1, followed by `repeats` more copies of the last one.
std::vector<int> expected_codes(int frames, int repeats);

}  // namespace qx_test

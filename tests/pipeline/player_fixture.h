// Opening generated media with the player and checking the frames it delivers against a plain
// sequential decode of the same file.
#pragma once

#include "ffplay.h"

#include <qx_test/media.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qx_test {

// A link to the cached file `name` in a fresh folder of the test, so the player's ".idx" and
// ".log" files land beside it there and not in the shared cache.
std::string private_media(const std::string& name);

// Block codes of a sequential decode of `name` (computed once per test process).
const std::vector<int>& reference_codes(const std::string& name);

// Asks for frame n once, as a host does, and returns the block code of the picture delivered, -2
// when the player gave up on it, -3 when another frame replaced it while it was being read.
int fetch_frame(ffplay_ct& player, int n);

// Waits (bounded) until the index is complete; returns the final GetBufferingPos().
int wait_for_index(ffplay_ct& player, int timeoutMs = 60000);

// Builds the index of `path` with a first open and returns the frame count.
int build_index(const std::string& path);

// A few frames spread over the file and a seeded random walk, against the reference codes.
void expect_frames_match(ffplay_ct& player, const std::vector<int>& ref, unsigned seed);

std::vector<char> read_file(const std::string& path);
void write_file(const std::string& path, const std::vector<char>& bytes);

}  // namespace qx_test

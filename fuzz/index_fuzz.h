// Shared by the frame-index fuzz target and the generator of its corpus.
#pragma once

#include "frame_index.h"

#include <cstddef>

// An input is this many bytes of index state, then the bytes of the ".idx" file:
//   [0]    frames the decoder has recorded before the file is loaded (mod 32; 0: none)
//   [1..2] frame count the index was sized to (16 bits, little-endian)
//   [3]    bit 0: load with no bound of the caller's (only the index's own) instead of the player's
constexpr size_t kIndexStateBytes = 4;

// Records frames 0 .. frames - 1 as the decoder would for a file with key frames every 12 frames,
// pts 3000 apart and positions that go down and up as with B-frames.
void record_decoded(qx_frmVtr_ct& index, int frames);

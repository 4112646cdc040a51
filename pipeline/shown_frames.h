// How many frames a decoder will show for one packet of a codec that keeps frames for reference
// only (VP8's and VP9's alternate references), read from the frame headers without decoding.
#pragma once

#include "ffmpeg.h"

#include <cstdint>

// The frames a VP8 or VP9 packet shows (0 or more; VP9 packs several frames into a superframe),
// 1 for any other codec, or -1 when the headers cannot be read.
int shown_frames(AVCodecID codec, const uint8_t* data, int size);

// How the player's video decoder spreads over threads. The count is FFmpeg's automatic one; the
// kind is chosen here. Decoding several frames at once holds back as many frames after every seek
// (and at every start), which on small pictures costs more than it gives, also when read in sequence.
#pragma once

#include "ffmpeg.h"

// Pictures of fewer pixels than this are decoded by slices only (1280x720 and larger by frames too).
constexpr int64_t kFrameThreadPixels = int64_t(1280) * 720;

// FF_THREAD_SLICE for an intra-only codec (every frame stands alone: slices give its speed without
// holding frames back) and for pictures below kFrameThreadPixels (HEVC excepted, whose frames cost
// enough on any picture); else FF_THREAD_FRAME | FF_THREAD_SLICE, FFmpeg's default.
int decoder_thread_type(const AVCodec* codec, int width, int height);

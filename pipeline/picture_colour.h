// The colour matrix and range by which a decoded frame's YUV samples become BGR pictures.
#pragma once

#include "ffmpeg.h"

// The swscale matrix (SWS_CS_*) the frame's colour space names; a frame that names none is
// BT.601 when it is of standard definition (at most 1024 x 576) and BT.709 otherwise.
int picture_colour_matrix(const AVFrame* frame);
// True for full ("JPEG") range samples: the frame says so or has a yuvj pixel format.
bool picture_full_range(const AVFrame* frame);
// Gives `scaler` the frame's matrix and range (RGB and grey sources keep swscale's own), only
// when they differ from what it has. 0 or swscale's negative result. Used by the thread that
// converts with `scaler`.
int picture_colour_apply(SwsContext* scaler, const AVFrame* frame);

// Rules on VideoInfo1_st fields shared by the transcoder and the codec classes.
#pragma once

#include <qx/codec/video_info.h>

namespace qx_codec {

// True for the four accepted pixel-format codes.
bool format_accepted(int pixelFormat);
// Bytes per pixel of an accepted code (0 for any other).
int bytes_per_pixel(int pixelFormat);
// Row sizes: B x width rounded up to 2 (even), to 4 (four-byte), or exact; 0 when that does not
// fit in an int.
int row_even(int width, int pixelFormat);
int row_four(int width, int pixelFormat);
int row_exact(int width, int pixelFormat);
// A size field where "not given" (negative) counts as 0.
inline int given(int size) { return size < 0 ? 0 : size; }
// Header + bytePerLine x height + footer with sizes not given counted as 0; -1 when it does not
// fit in an int.
long long frame_bytes(const VideoInfo1_st& info);

}  // namespace qx_codec

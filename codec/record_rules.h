// Rules on VideoInfo1_st fields shared by the transcoder and the codec classes.
#pragma once

#include <qx/codec/video_info.h>

namespace qx::codec {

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

}  // namespace qx::codec

namespace qx::codec {

// Copies a caller's record of `from->size` bytes (at most 56) without reading past its end; the
// fields it lacks are zero.
void copy_record(VideoInfo1_st& to, const VideoInfo1_st* from);
// Writes our record into a caller's one, at most the `to->size` bytes it declares (which stays).
void fill_record(VideoInfo1_st* to, const VideoInfo1_st& from);
// The UTF-8 form of a wide path in a scratch slot; null when it would not fit whole.
const char* system_path(const wchar_t* path);
// Stores a path into a codec's file-name buffer; false (nothing stored) when it does not fit.
bool store_path(wchar_t (&to)[260], const wchar_t* path);

}  // namespace qx::codec

#include <qx/codec/transcoder.h>

namespace qx::codec {

// True when frames go through the transcoder: a conversion flag is set, or only the row sizes of
// the in and out records differ (the rows are then re-laid).
inline bool converts(const Transcoder_ct& transcoder) {
    return (transcoder.GetTxFlags() & (TX_ROTATE | TX_CLIP | TX_RESIZE | TX_CONVERT)) != 0 ||
           transcoder.GetVideoInInfo().bytePerLine != transcoder.GetVideoOutInfo().bytePerLine;
}

}  // namespace qx::codec

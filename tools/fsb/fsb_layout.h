// The layout of a frame-store file for qx-fsb: from the file's own main header when it describes
// itself, else from the command line, checked against the file before any frame is read.
#pragma once

#include <qx/codec/video_info.h>

#include <cstdint>
#include <optional>
#include <string>

namespace qx_fsb {

// What the command line says of a layout; fields not given stay empty.
struct layout_options_st {
    std::optional<int> width, height, pixelFormat, mainHeader, frameHeader, frameFooter;
    std::optional<float> rate;
};

// A file that describes itself begins with its own VideoInfo1_st: the size field 56 and
// mainHeaderSize at least 56 (the record is the first part of the main header).
constexpr int kLayoutRecordBytes = 56;

// The record to open `path` with, its frame count filled in from the file size. Empty, with a
// one-line reason naming the file in `error`, when the file cannot be read, the layout is neither
// in the file nor complete on the command line, or the layout does not fit the file (sizes out of
// range, a file shorter than its main header and one frame). The command line wins over the file.
std::optional<VideoInfo1_st> read_layout(const std::string& path, const layout_options_st& options,
                                         std::string& error);

// "gray8", "gray16", "bgr24", "bgra32" and back; 0 / empty for others.
int pixel_format_named(const std::string& name);
std::string pixel_format_name(int pixelFormat);

}  // namespace qx_fsb

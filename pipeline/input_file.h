// The player's way to its input: a local media file is opened here, without blocking, and checked
// to be a regular file before FFmpeg reads a byte of it through our descriptor; a network URL goes
// to FFmpeg as it is.
#pragma once

#include "ffmpeg.h"

#include <platform/unique_fd.h>

#include <string>

// Where an input name leads.
struct input_name_st {
    bool url = false;  // a network URL for FFmpeg's own protocols
    std::string path;  // the local path (a "file:" prefix removed), or the URL
};

// A name is a local path when such a file exists, or when it does not have the form
// "scheme://..." with a scheme FFmpeg knows; the schemes that read local files or descriptors
// ("file", "pipe", "fd") always lead to a local path. Any thread.
input_name_st input_name(const std::string& name);

// A local media file read through a descriptor of ours. Made and opened by the thread that opens
// the input; afterwards FFmpeg (the opening and the read thread) reads it through io(). No lock.
class input_file_ct {
public:
    input_file_ct() = default;
    ~input_file_ct();
    input_file_ct(const input_file_ct&) = delete;
    input_file_ct& operator=(const input_file_ct&) = delete;

    // Opens `path` for reading without waiting for a writer or a device. 0; AVERROR(ENOENT) no such
    // file; AVERROR(EISDIR) a folder; AVERROR(ENOTSUP) not a regular file (a FIFO, a device, a
    // socket); another AVERROR(errno) when it cannot be opened (AVERROR(EACCES): no permission).
    int open(const std::string& path);
    // FFmpeg's I/O context on the file, owned by this object (for AVFormatContext::pb); null when
    // not open or out of memory.
    AVIOContext* io();

private:
    qx::platform::unique_fd_ct m_fd;
    AVIOContext* m_io = nullptr;
};

// Opening the two log files; the sink (log_sink.cpp) owns the streams.
#pragma once

#include <cstdio>
#include <string>

namespace qx::support {

// The default log file: <state home>/QX-Orvanix/<executable base name>.log, where the state home
// is $XDG_STATE_HOME or ~/.local/state. Missing folders are made (0700); when one cannot be made,
// the file goes into the state home itself. The file is made 0600 and truncated; neither its
// folder nor the file itself is followed through a symbolic link. Returns null (and leaves path
// empty) when it cannot be opened.
FILE* open_default_log(std::string& path);

// A user log file: truncated, created 0600. Returns null with errno set on failure.
FILE* open_user_log(const char* path);

// Writes the stream's buffered bytes through to the disk.
void commit_to_disk(FILE* stream);

}  // namespace qx::support

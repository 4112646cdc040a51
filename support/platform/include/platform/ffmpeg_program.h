// Where the `ffmpeg` program is found: one rule for every part of the suite that starts it.
#pragma once

#include "program_files.h"

#include <cstdlib>
#include <string>

namespace qx::platform {

struct ffmpeg_program_st {
    std::string path;  // the program to start; a bare "ffmpeg" is looked up on PATH when started
    bool usable;       // false: QX_FFMPEG names no executable file, and `path` is what it names
};

// `ffmpeg` beside the host executable when that is an executable file; else $QX_FFMPEG when it is
// set and not empty, which must then name an executable file (anything else is an error, never a
// fall-back to PATH: a test or a host that names its program must get that one); else "ffmpeg".
inline ffmpeg_program_st find_ffmpeg_program() {
    const std::string self = executable_path();
    const std::size_t slash = self.rfind('/');
    if (slash != std::string::npos) {
        const std::string beside = self.substr(0, slash + 1) + "ffmpeg";
        if (is_executable_file(beside.c_str())) return {beside, true};
    }
    const char* named = std::getenv("QX_FFMPEG");
    if (named && *named) return {named, is_executable_file(named)};
    return {"ffmpeg", true};
}

}  // namespace qx::platform

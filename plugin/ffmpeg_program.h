// Where the `ffmpeg` program is found.
#pragma once

#include <string>

// Next to the host executable when there is one; else $QX_FFMPEG when it names a program; else
// "ffmpeg", looked up on PATH when started.
std::string ffmpeg_programPath();

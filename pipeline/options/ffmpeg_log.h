// FFmpeg's log routed into ours. FFmpeg writes to standard error, which belongs to the host: here
// every message at or below FFmpeg's log level goes, one whole line at a time, into our log file
// (QXL_TraceA) and through QX_DBG::Log to the debug channel and standard output as the host's log
// flags choose (errors at QX_LOG_ERROR, everything else at QX_LOG_INFO). Standard error gets
// FFmpeg's own output only when the host asks for it: a -loglevel / -v option given to the option
// engine, or the environment variable QX_FFMPEG_LOG=stderr when Movara is loaded.
#pragma once

#include <cstdarg>

// The callback for av_log_set_callback; any thread.
void ffmpeg_log_route(void* avcl, int level, const char* fmt, va_list args);
// Installs ffmpeg_log_route and reads QX_FFMPEG_LOG (module load; tests).
void ffmpeg_log_install();
// Adds or removes standard error as an output of the routed log; any thread.
void ffmpeg_log_to_stderr(bool on);

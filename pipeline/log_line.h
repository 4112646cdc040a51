// One message for both of the player's channels: FFmpeg's log (which the suite routes into its
// own log file) and the trace. Formatted once, so that the two lines never say different things.
// Any thread.
#pragma once

#if defined(__GNUC__)
#define QX_PRINTF_LIKE(f, a) __attribute__((format(printf, f, a)))
#else
#define QX_PRINTF_LIKE(f, a)
#endif

// `level` is FFmpeg's (AV_LOG_ERROR, ...); the text carries no line end.
void log_line(int level, const char* format, ...) QX_PRINTF_LIKE(2, 3);

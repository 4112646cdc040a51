/*
 * Measures a printf-style message, formats it into a string of that size and hands the same text
 * to FFmpeg's log and the trace.
 */
#include "log_line.h"

#include <qx/support/trace.h>

#include <cstdarg>
#include <cstdio>
#include <string>

extern "C" {
#include <libavutil/log.h>
}

void log_line(int level, const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list again;
    // The measuring pass uses up `args`, so the pass that writes the text needs its own copy.
    va_copy(again, args);
    const int length = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string text(length > 0 ? static_cast<size_t>(length) : 0, '\0');
    if (length > 0) std::vsnprintf(text.data(), text.size() + 1, format, again);
    va_end(again);
    av_log(nullptr, level, "%s\n", text.c_str());
    QXL_TraceA(nullptr, 0, "%s\r\n", text.c_str());
}

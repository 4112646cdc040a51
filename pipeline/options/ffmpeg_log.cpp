#include "ffmpeg_log.h"

#include "ffmpeg.h"

#include <qx/support/trace.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>

namespace {

std::atomic<bool> g_toStderr{false};

// A message may come in pieces (av_dump_format): each thread gathers its pieces into one line.
// Trivially destructible on purpose: the thread-exit destructor of a thread_local object would
// run code of this library after a host has unloaded it.
constexpr size_t kLineBytes = 2048;
struct pending_line_st {
    char text[kLineBytes];
    size_t length;
    int level;
    int printPrefix;
};
thread_local pending_line_st t_line = {{}, 0, AV_LOG_QUIET, 1};

void emit(pending_line_st& p) {
    while (p.length > 0 && (p.text[p.length - 1] == '\n' || p.text[p.length - 1] == '\r')) --p.length;
    p.text[p.length] = '\0';
    if (p.length > 0) {
        QXL_TraceA(nullptr, 0, "%s\r\n", p.text);
        QX_DBG::LogNL(p.level <= AV_LOG_ERROR ? QX_LOG_ERROR : QX_LOG_INFO, p.text);
    }
    p.length = 0;
}

}  // namespace

void ffmpeg_log_route(void* avcl, int level, const char* fmt, va_list args) {
    if (g_toStderr.load(std::memory_order_relaxed)) {
        va_list copy;
        va_copy(copy, args);
        av_log_default_callback(avcl, level, fmt, copy);
        va_end(copy);
    }
    if (level > av_log_get_level()) return;
    pending_line_st& p = t_line;
    char piece[1024];
    av_log_format_line2(avcl, level, fmt, args, piece, sizeof piece, &p.printPrefix);
    if (p.length == 0) p.level = level;
    p.level = std::min(p.level, level);
    // One log line per line of the message; a line longer than the buffer is written in parts.
    for (const char* c = piece; *c; ++c) {
        p.text[p.length++] = *c;
        if (*c == '\n' || p.length == kLineBytes - 1) emit(p);
    }
}

void ffmpeg_log_install() {
    const char* setting = std::getenv("QX_FFMPEG_LOG");
    if (setting && std::strcmp(setting, "stderr") == 0) ffmpeg_log_to_stderr(true);
    av_log_set_callback(ffmpeg_log_route);
}

void ffmpeg_log_to_stderr(bool on) { g_toStderr.store(on, std::memory_order_relaxed); }

// QX_DBG: trace lines to the debug channel and level-filtered log lines.
#include <qx/support/debug_channel.h>
#include <qx/support/trace.h>

#include "log_output.h"
#include "text/scratch_ring.h"
#include "work_buffer.h"

#include <atomic>
#include <cstdio>

namespace qx::support {
namespace {

// Set by the host (as a rule once at start-up), read by every Log call.
std::atomic<std::uint32_t> g_logFlags{0};

void write_stdout(const char* text) { std::fputs(text, stdout); }
void send_debug(const char* text) { QXL_DebugOutputA(text); }
void send_debug(const wchar_t* text) { QXL_DebugOutputW(text); }

template <class Char>
void vsend_debug(const Char* format, va_list args) {
    work_buffer_ct<Char> text;
    send_debug(format_into(text.get(), kSlotChars, format, args));
}

// Text and line end are joined into a single Trace call, so another thread's text cannot land
// between them on the debug channel.
void send_debug_line(const char* text, const char* end) { QX_DBG::Trace("%s%s", text, end); }
void send_debug_line(const wchar_t* text, const wchar_t* end) { QX_DBG::Trace(L"%ls%ls", text, end); }

void write_stdout(const wchar_t* text) {
    // Writing UTF-8 bytes keeps stdout byte-oriented. A wide write would change the stream's
    // orientation and break the narrow fputs calls that share it.
    for_each_utf8_piece(text, [](const char* piece) { std::fputs(piece, stdout); });
}

template <class Char>
void emit(std::uint32_t level, const Char* text, const Char* lineEnd) {
    const std::uint32_t flags = log_flags();
    // One shared bit is enough: level 6 passes with flags 2, and nothing passes with flags 0.
    if ((level & flags) == 0) return;
    if (flags & QX_LOG_TO_STDOUT) {
        // The stream lock is recursive, so the fputs calls below can take it again. It also holds
        // together a wide text that is written in several pieces.
        flockfile(stdout);  // keeps the text and its line end together
        write_stdout(text);
        if (lineEnd) write_stdout(lineEnd);
        std::fflush(stdout);
        funlockfile(stdout);
    }
    if (log_flags() & QX_LOG_TO_DEBUGGER) {
        if (lineEnd) send_debug_line(text, lineEnd);
        else send_debug(text);
    }
}

// Formats only when the level is on.
template <class Char>
void vlog(std::uint32_t level, const Char* format, va_list args) {
    // emit() repeats this test on freshly read flags, so a line can still be dropped if the host
    // changes them during formatting.
    if ((level & log_flags()) == 0) return;
    work_buffer_ct<Char> text;
    format_into(text.get(), kSlotChars, format, args);
    emit<Char>(level, text.get(), nullptr);
}

}  // namespace

// Relaxed order suffices because the flags guard no other data; each reader needs just a whole
// value.
std::uint32_t log_flags() { return g_logFlags.load(std::memory_order_relaxed); }
void set_log_flags(std::uint32_t flags) { g_logFlags.store(flags, std::memory_order_relaxed); }

void log_emit(std::uint32_t level, const char* text) { emit<char>(level, text, nullptr); }
void log_emit(std::uint32_t level, const wchar_t* text) { emit<wchar_t>(level, text, nullptr); }

}  // namespace qx::support

using namespace qx::support;

// Trace ignores the log flags and goes to the debug channel alone; Log is the filtered
// counterpart.
void QX_DBG::Trace(const char* format, ...) {
    va_list args;
    va_start(args, format);
    vsend_debug(format, args);
    va_end(args);
}

void QX_DBG::Trace(const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    vsend_debug(format, args);
    va_end(args);
}

void QX_DBG::Log(std::uint32_t level, const char* format, ...) {
    va_list args;
    va_start(args, format);
    vlog(level, format, args);
    va_end(args);
}

void QX_DBG::Log(std::uint32_t level, const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    vlog(level, format, args);
    va_end(args);
}

// A null text still produces the line end. The text is never used as a format, so it may contain
// percent signs.
void QX_DBG::LogNL(std::uint32_t level, const char* text) { emit<char>(level, text ? text : "", "\r\n"); }

void QX_DBG::LogNL(std::uint32_t level, const wchar_t* text) {
    emit<wchar_t>(level, text ? text : L"", L"\r\n");
}

QX_DBG& QX_DBG::operator=(const QX_DBG&) { return *this; }

extern "C" {

// The body repeats Trace because C++ cannot pass a "..." list on to another variadic function;
// only a va_list can be handed over.
QX_VARNEL_API void QX_DBG_TraceA(const char* format, ...) {
    va_list args;
    va_start(args, format);
    vsend_debug(format, args);
    va_end(args);
}

QX_VARNEL_API void QX_DBG_TraceW(const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    vsend_debug(format, args);
    va_end(args);
}

}

// log_callStack_ct: "CS[nn] name" lines of nested scope guards.
#include <qx/support/trace.h>

#include "log_output.h"
#include "text/scratch_ring.h"
#include "work_buffer.h"

#include <atomic>
#include <cstdio>

using namespace qx::support;

namespace {

// Live guards of the whole process (all threads share it, so interleaved depths mix).
std::atomic<unsigned> g_callDepth{0};

void blank_line_before_outermost(unsigned depth) {
    const std::uint32_t flags = log_flags();
    if (depth != 0 || !(flags & QX_LOG_CALLSTACK)) return;
    if (flags & QX_LOG_TO_STDOUT) {
        std::fputs("\r\n", stdout);
        std::fflush(stdout);
    }
    if (flags & QX_LOG_TO_DEBUGGER) QX_DBG::Trace("\r\n");
}

// Logs the guard's line with the depth before this guard, then counts it.
void enter(const char* name) {
    const unsigned depth = g_callDepth.fetch_add(1, std::memory_order_relaxed);
    blank_line_before_outermost(depth);
    QX_DBG::Log(QX_LOG_CALLSTACK, "CS[%02u] %s\r\n", depth, name);
}

void enter(const wchar_t* name) {
    const unsigned depth = g_callDepth.fetch_add(1, std::memory_order_relaxed);
    blank_line_before_outermost(depth);
    QX_DBG::Log(QX_LOG_CALLSTACK, L"CS[%02u] %ls\r\n", depth, name);
}

template <class Char>
void venter(const Char* format, va_list args) {
    work_buffer_ct<Char> name;
    enter(format_into(name.get(), kSlotChars, format, args));
}

}  // namespace

// A single name is passed as an argument, never as a format.
log_callStack_ct::log_callStack_ct(const char* name) { printLog("%s", name); }
log_callStack_ct::log_callStack_ct(const char* a, const char* b) { printLog("%s.%s", a, b); }
log_callStack_ct::log_callStack_ct(const char* a, const char* b, const char* c) { printLog("%s.%s.%s", a, b, c); }
log_callStack_ct::log_callStack_ct(const wchar_t* name) { printLog(L"%ls", name); }
log_callStack_ct::log_callStack_ct(const wchar_t* a, const wchar_t* b) { printLog(L"%ls.%ls", a, b); }
log_callStack_ct::log_callStack_ct(const wchar_t* a, const wchar_t* b, const wchar_t* c) {
    printLog(L"%ls.%ls.%ls", a, b, c);
}

log_callStack_ct::~log_callStack_ct() { g_callDepth.fetch_sub(1, std::memory_order_relaxed); }

log_callStack_ct& log_callStack_ct::operator=(const log_callStack_ct&) { return *this; }

void log_callStack_ct::printLog(const char* format, ...) {
    va_list args;
    va_start(args, format);
    venter(format, args);
    va_end(args);
}

void log_callStack_ct::printLog(const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    venter(format, args);
    va_end(args);
}

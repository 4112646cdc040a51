// QXL_Trace: formatted lines to the log files, with the long-first-argument rule.
#include <qx/support/strings.h>
#include <qx/support/trace.h>

#include "log_sink.h"
#include "text/scratch_ring.h"
#include "work_buffer.h"

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <type_traits>

using namespace qx::support;

// A null argument list is tested as a pointer, which va_list is on this platform.
static_assert(std::is_array_v<va_list>, "va_list must be an array type (passed as a pointer)");

namespace {

std::size_t length(const char* s) { return std::strlen(s); }
std::size_t length(const wchar_t* s) { return std::wcslen(s); }
char* take_slot(const char*) { return take_narrow_slot(); }
wchar_t* take_slot(const wchar_t*) { return take_wide_slot(); }

// The conversion that takes the first argument as a text: "%s", or "%ls" in a wide format.
constexpr const char* leading_text(const char*) { return "%s"; }
constexpr const wchar_t* leading_text(const wchar_t*) { return L"%ls"; }
constexpr const char* null_text(const char*) { return "(null)"; }
constexpr const wchar_t* null_text(const wchar_t*) { return L"(null)"; }

// A conversion is a '%' followed by anything but another '%' or the end.
template <class Char>
bool has_conversion(const Char* format) {
    for (const Char* p = format; *p; ++p) {
        if (*p != '%') continue;
        if (p[1] == 0) return false;
        if (p[1] != '%') return true;
        ++p;
    }
    return false;
}

template <class Char>
bool starts_with(const Char* text, const Char* prefix) {
    const std::size_t n = length(prefix);
    for (std::size_t i = 0; i < n; ++i)
        if (text[i] != prefix[i]) return false;
    return true;
}

// Writes a text of the writer's own buffer and hands out a copy in a scratch slot.
template <class Char>
const Char* written_copy(const Char* text) {
    sink_write(text);
    return copy_into(take_slot(text), kSlotChars, text);
}

template <class Char>
const Char* write_format(const Char* format, va_list args) {
    if (!args || !has_conversion(format)) {
        sink_write(format);
        return format;
    }
    const Char* lead = leading_text(format);
    work_buffer_ct<Char> text;
    if (!starts_with(format, lead)) {
        format_into(text.get(), kSlotChars, format, args);
        return written_copy(text.get());
    }
    // The first argument is text, never a format.
    const Char* first = va_arg(args, const Char*);
    if (!first) first = null_text(format);
    const Char* rest = format + length(lead);
    if (!*rest) {
        sink_write(first);
        return first;
    }
    // Texts this long cannot share a slot with the tail: they are written whole, on their own.
    constexpr std::size_t kLongFirstArgument = kSlotChars - 3;
    const std::size_t firstLength = length(first);
    if (firstLength >= kLongFirstArgument) {
        sink_write(first);
        write_format(rest, args);
        return first;
    }
    copy_into(text.get(), kSlotChars, first);
    format_into(text.get() + firstLength, kSlotChars - firstLength, rest, args);
    return written_copy(text.get());
}

template <class Char>
const Char* vtrace(const char* file, int line, const Char* format, va_list args) {
    if (file) {
        work_buffer_ct<char> prefix;
        std::snprintf(prefix.get(), kSlotChars, "%s(%d): ", file, line);
        sink_write(prefix.get());
    }
    if (!format) return nullptr;
    return write_format(format, args);
}

}  // namespace

const char* QXL_Trace::vtrace(const char* file, int line, const char* format, va_list args) {
    return ::vtrace(file, line, format, args);
}

const wchar_t* QXL_Trace::vtrace(const char* file, int line, const wchar_t* format, va_list args) {
    return ::vtrace(file, line, format, args);
}

const char* QXL_Trace::trace(const char* file, int line, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const char* written = ::vtrace(file, line, format, args);
    va_end(args);
    return written;
}

const wchar_t* QXL_Trace::trace(const char* file, int line, const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    const wchar_t* written = ::vtrace(file, line, format, args);
    va_end(args);
    return written;
}

QXL_Trace& QXL_Trace::operator=(const QXL_Trace&) { return *this; }

extern "C" {

QX_VARNEL_API const char* QXL_VTraceA(const char* file, int line, const char* format, va_list args) {
    return ::vtrace(file, line, format, args);
}

QX_VARNEL_API const wchar_t* QXL_VTraceW(const char* file, int line, const wchar_t* format, va_list args) {
    return ::vtrace(file, line, format, args);
}

QX_VARNEL_API const char* QXL_TraceA(const char* file, int line, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const char* written = ::vtrace(file, line, format, args);
    va_end(args);
    return written;
}

QX_VARNEL_API const wchar_t* QXL_TraceW(const char* file, int line, const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    const wchar_t* written = ::vtrace(file, line, format, args);
    va_end(args);
    return written;
}

}

// The event source and the QXL_EventLog family over the system log.
#include <qx/support/event_log.h>
#include <qx/support/trace.h>

#include "event_log.h"
#include <platform/export_guard.h>
#include "platform/known_folders.h"
#include "platform/system_log.h"
#include "platform/utf_convert.h"

#include <atomic>
#include <string>

namespace qx::support {

namespace {

// Only the low three bits choose the type, so callers can add other flags such as
// QXL_EVENT_TO_LOG_FILES. A mix of types, such as 1 and 2 giving 3, matches no case and is not
// reported.
constexpr unsigned kTypeMask = 0x7;
constexpr uint32_t kFlagMask = 0xF;

std::atomic<uint32_t> g_flags{kFlagMask};  // stored for hosts; no report depends on it

// The executable's name without folder and extension ("/usr/bin/qx-redact" is "qx-redact").
std::string source_name() {
    std::string name = executable_path();
    // Without a slash, find_last_of gives npos, and npos + 1 wraps to 0, so nothing is erased.
    name.erase(0, name.find_last_of('/') + 1);
    const std::size_t dot = name.find_last_of('.');
    // A leading dot is not taken for an extension: ".tool" stays whole, while "app.v2.bin" becomes
    // "app.v2".
    if (dot != std::string::npos && dot > 0) name.erase(dot);
    return name;
}

}  // namespace

void event_log_open() {
    // A repeated call leaves the open source alone and does not report the load twice.
    if (system_log_is_open()) return;
    const std::string name = source_name();
    QX_DBG::Trace(L"m_wszLogName=\"%ls\"\r\n", to_wide(name.c_str()).c_str());
    if (system_log_open(name)) event_report(QXL_EVENT_INFORMATION, "Varnel.DLL_PROCESS_ATTACH");
}

void event_log_close() {
    // The event has to go out before the close, while there is still a source to carry it.
    event_report(QXL_EVENT_INFORMATION, "Varnel.DLL_PROCESS_DETACH");
    system_log_close();
}

void event_report(unsigned type, std::string_view text) {
    switch (type & kTypeMask) {
        case QXL_EVENT_ERROR: return system_log_send(system_log_level_et::error, text);
        case QXL_EVENT_WARNING: return system_log_send(system_log_level_et::warning, text);
        case QXL_EVENT_INFORMATION: return system_log_send(system_log_level_et::information, text);
        default: return;
    }
}

}  // namespace qx::support

using namespace qx::support;
using qx::platform::guarded;

extern "C" {

QX_VARNEL_API void QXL_EventLogA(uint32_t flags, const char* text) {
    if (!text) return;
    guarded(0, [&] {
        event_report(flags, text);
        return 0;
    });
    // The text is an argument, not the format, so percent signs in it are printed as they are.
    // This copy is made even when the type was not reportable.
    if (flags & QXL_EVENT_TO_LOG_FILES) QXL_TraceA(nullptr, 0, "%s\r\n", text);
}

QX_VARNEL_API void QXL_EventLogW(uint32_t flags, const wchar_t* text) {
    if (!text) return;
    guarded(0, [&] {
        event_report(flags, to_utf8(text));
        return 0;
    });
    if (flags & QXL_EVENT_TO_LOG_FILES) QXL_TraceW(nullptr, 0, L"%ls\r\n", text);
}

QX_VARNEL_API void QXL_SetEventLogFlags(uint32_t flags) { g_flags.store(flags & kFlagMask); }

QX_VARNEL_API wchar_t* QXL_LoadMessage(wchar_t* buffer, int size, uint32_t /*id*/, ...) {
    if (buffer && size > 0) buffer[0] = 0;
    return buffer;
}

}

// QXL_ShowEventViewer: the desktop's system-log viewer, from fixed installed paths only.
#include <qx/support/event_log.h>
#include <qx/support/message_box.h>
#include <qx/support/process.h>

#include <platform/export_guard.h>
#include "platform/file_ops.h"

#include <cerrno>
#include <string>

namespace {

using namespace qx::support;
using qx::platform::guarded;

// Viewers of the system log, first found is started. Fixed paths: a viewer is never looked up on
// PATH or taken from any other setting a caller could change.
constexpr const char* kViewers[] = {"/usr/bin/gnome-logs", "/usr/bin/ksystemlog"};

std::string with_file(const char* format, const std::string& file) {
    const std::string text = format;
    const std::size_t at = text.find("%s");
    return text.substr(0, at) + file + text.substr(at + 2);
}

// The message for a viewer that could not be started, by the errno of the failure.
std::string start_failure(int error, const std::string& viewer) {
    switch (error) {
        case ENOENT: return with_file("File '%s' not found.", viewer);
        case ENOTDIR: return with_file("Path of file '%s' not found.", viewer);
        case EACCES:
        case EPERM: return with_file("The operating system denied access to file '%s'.", viewer);
        case ENOMEM:
        case EAGAIN: return "The system is out of memory or resources.";
        case ENOEXEC:
            return with_file("The executable for file '%s' is invalid (non-Win32?.exe or error in .exe image).", viewer);
        default: return "Unknown error " + std::to_string(error) + " returned from ShellExecute().";
    }
}

int show_event_viewer() {
    std::string message;
    for (const char* viewer : kViewers) {
        if (!is_existing_file(viewer)) continue;
        const int error = spawn_detached(viewer, {viewer}, "/");
        if (error == 0) return 1;
        message = start_failure(error, viewer);
        break;
    }
    if (message.empty()) message = start_failure(ENOENT, kViewers[0]);
    QXL_MessageBoxA(message.c_str(), "Varnel", QX_MB_ICONERROR);
    return 0;
}

}  // namespace

extern "C" QX_VARNEL_API int QXL_ShowEventViewer(void) { return guarded(0, show_event_viewer); }

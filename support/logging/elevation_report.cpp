// QXL_CheckProcessElevation: the process's rights, reported as events and to the log files.
#include <qx/support/event_log.h>

#include "event_log.h"
#include <platform/export_guard.h>
#include "log_sink.h"
#include "platform/elevation.h"

namespace {

using namespace qx::support;
using qx::platform::guarded;

// A report line goes to the event log (when registered) and to the log files.
void report(const char* line) {
    event_report(QXL_EVENT_INFORMATION, line);
    sink_write(line);
}

const char* type_line(elevation_type_et type) {
    switch (type) {
        case elevation_type_et::own_user: return "Process is running as default user or UAC is disabled.\r\n";
        case elevation_type_et::raised:
            return "Process has been successfully elevated, and the token is not filtered.\r\n";
        case elevation_type_et::given_up:
            return "Process is running with limited privileges corresponding to a filtered token.\r\n";
    }
    return nullptr;
}

}  // namespace

extern "C" QX_VARNEL_API int QXL_CheckProcessElevation(void) {
    return guarded(0, [] {
        const int result = is_elevated() ? 1 : 0;
        if (const char* line = type_line(elevation_type())) report(line);
        report(result ? "You are running as Administrator.\r\n\r\n" : "You are not running as Administrator.\r\n\r\n");
        return result;
    });
}

// Load and unload hooks of Varnel: what the process needs before any library logs, undone in
// reverse order at unload (the unload report goes out while the logs are still open).
#include <qx/support/locale.h>

#include "logging/event_log.h"
#include "logging/log_sink.h"
#include "logging/debug_channel.h"

namespace {

__attribute__((constructor)) void varnel_load() {
    QXL_SetLibraryLocale();
    qx::support::debug_channel_open();
    qx::support::log_sink_open();
    qx::support::event_log_open();
}

__attribute__((destructor)) void varnel_unload() {
    qx::support::event_log_close();
    qx::support::log_sink_close();
    qx::support::debug_channel_close();
}

}  // namespace

// Load and unload hooks of Tessaly.
#include <qx/support/event_log.h>
#include <qx/support/locale.h>

namespace {

// Runs when the library is loaded, before dlopen returns; the locale is set before the first event
// is logged.
__attribute__((constructor)) void tessaly_load() {
    QXL_SetLibraryLocale();
    QXL_EventLogA(QXL_EVENT_INFORMATION, "Tessaly.DLL_PROCESS_ATTACH");
}

__attribute__((destructor)) void tessaly_unload() { QXL_EventLogA(QXL_EVENT_INFORMATION, "Tessaly.DLL_PROCESS_DETACH"); }

}  // namespace

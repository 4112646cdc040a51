// A host of Varnel and Tessaly for the event-log tests: reports one text of each kind and the
// elevation, so that the test sees them between the libraries' load and unload reports.
#include <qx/support/event_log.h>

#include <cstdio>

int main() {
    QXL_EventLogA(QXL_EVENT_INFORMATION, "information only");
    QXL_EventLogA(3, "type 3 is no event type");
    QXL_EventLogA(QXL_EVENT_INFORMATION | QXL_EVENT_TO_LOG_FILES, "information and log file");
    QXL_EventLogA(QXL_EVENT_TO_LOG_FILES, "log file only");
    QXL_EventLogW(QXL_EVENT_ERROR, L"wide error \u00fc\r\n");
    QXL_EventLogW(QXL_EVENT_WARNING | QXL_EVENT_TO_LOG_FILES, L"wide warning");
    QXL_EventLogA(QXL_EVENT_INFORMATION, nullptr);
    std::printf("%d\n", QXL_CheckProcessElevation());
    return 0;
}

// A host of Varnel for the load/unload tests: prints where its default log file went and, with
// the argument "user", leaves a user log open for the unload hook to close.
#include <qx/support/strings.h>
#include <qx/support/trace.h>

#include <clocale>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    std::printf("%s\n%s\n", scq_ws_to_utf8(QXL_GetDefaultLogPath()), std::setlocale(LC_CTYPE, nullptr));
    QXL_TraceA(nullptr, 0, "probe started\r\n");
    QX_DBG_TraceA("probe trace %d\r\n", 1);
    if (argc > 1 && std::strcmp(argv[1], "user") == 0) {
        QXL_SetUserLog(L"probe-user");
        QXL_TraceA(nullptr, 0, "in the user log\r\n");
    }
    return 0;
}

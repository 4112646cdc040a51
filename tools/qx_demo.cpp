// qx-demo: a small host of the libraries for `make demo`: allocates and checks a bitmap through
// Tessaly, logs through Varnel's channels and says where the log files went.
#include <qx/image/bitmap.h>
#include <qx/support/errors.h>
#include <qx/support/strings.h>
#include <qx/support/trace.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

// A row of 640 pixels at 24 bits takes 1920 bytes, already a multiple of 4.
constexpr int kWidth = 640, kHeight = 480, kBitsPerPixel = 24;

// Returns 0 only when the allocation, the clear and the verification all succeed; `main` uses the
// result as the exit status.
int check_bitmap() {
    log_callStack_ct guard("qx-demo", "check_bitmap()");
    qx_bitmap_st bmp{};
    const int bytes = QX_BMP_Alloc(&bmp, kWidth, kHeight, kBitsPerPixel, 0);
    // A negative result is an error code, otherwise it is logged as the byte count. Nothing is
    // freed on this path.
    if (bytes < 0) {
        QXL_TraceA("tools/qx_demo", __LINE__, "QX_BMP_Alloc(%dx%d, %d bits) failed: %d\r\n", kWidth, kHeight, kBitsPerPixel, bytes);
        return 1;
    }
    const int cleared = QX_BMP_Clear(&bmp, 0x00336699);
    const int verified = QX_BMP_Verify(&bmp);
    QX_DBG::Log(QX_LOG_INFO, "bitmap %dx%d, %d bits, %d bytes per line, %d bytes: clear %d, verify %d\r\n",
                bmp.width, bmp.height, bmp.bitPerPixel, bmp.bytePerLine, bytes, cleared, verified);
    QXL_TraceA(nullptr, 0, "bitmap %dx%d allocated (%d bytes), verify %d\r\n", bmp.width, bmp.height, bytes, verified);
    QX_BMP_Free(&bmp);
    // This descriptor owns no pixels, so it needs no free. Its 3-byte line is far below the 1920
    // bytes a row needs; the result is only logged and does not affect the status.
    qx_bitmap_st broken{};
    QX_BMP_SetInfo(&broken, kWidth, kHeight, kBitsPerPixel, 3, nullptr);
    QX_DBG::Log(QX_LOG_INFO, "a descriptor with a 3-byte line and no pixels verifies as %d\r\n", QX_BMP_Verify(&broken));
    return cleared == 0 && verified == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string outDir = argc > 1 ? argv[1] : ".";
    // The console log is set up before the first guard and trace line, so that they are logged
    // with these settings.
    ConsoleLog_Init2(QX_LOG_TO_STDOUT | QX_LOG_INFO | QX_LOG_ERROR | QX_LOG_CALLSTACK);
    log_callStack_ct guard("qx-demo", "main()");
    QXL_TraceA(nullptr, 0, "qx-demo started, writing to %s\r\n", outDir.c_str());
    const int status = check_bitmap();

    const std::string userLog = outDir + "/qx-demo-run";
    // The user log is set only for the two lines that follow; the null below ends that.
    QXL_SetUserLog(scq_utf8_to_ws(userLog.c_str()));
    QXL_TraceA(nullptr, 0, "this line goes to the user log\r\n");
    QXL_TraceA("tools/qx_demo", __LINE__, "a failure line names its source: %ls\r\n", win_getErrorMsg(2));
    QXL_SetUserLog(nullptr);

    // The name was passed without an extension, so ".log" is added for the printed path, which is
    // made absolute because `outDir` may be relative, such as the default ".".
    const std::string userLogPath = std::filesystem::absolute(userLog + ".log").lexically_normal().string();
    std::printf("\ndefault log file: %s\nuser log file:    %s\n", scq_ws_to_utf8(QXL_GetDefaultLogPath()),
                userLogPath.c_str());
    std::printf("%s\n", status == 0 ? "demo finished" : "demo failed");
    return status;
}

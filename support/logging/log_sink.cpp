#include "log_sink.h"

#include <qx/support/paths.h>
#include <qx/support/strings.h>
#include <qx/support/trace.h>

#include "log_output.h"
#include "platform/known_folders.h"
#include "platform/log_files.h"
#include "platform/utf_convert.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <mutex>
#include <string>

namespace qx::support {
namespace {

constexpr std::size_t kPathChars = 260;

// Process-wide; any thread writes. The lock guards every field and keeps each write whole. It
// is recursive because the marker lines of QXL_SetUserLog are sink writes made while it is held.
struct log_sink_st {
    std::recursive_mutex lock;
    wchar_t defaultPath[kPathChars] = {};
    wchar_t userPath[kPathChars] = {};  // kept after the user log is closed
    FILE* defaultLog = nullptr;         // open from load to unload
    FILE* userLog = nullptr;            // open between QXL_SetUserLog calls
};

log_sink_st g_sink;

void put(FILE* stream, const char* text) { std::fputs(text, stream); }

void put(FILE* stream, const wchar_t* text) {
    for_each_utf8_piece(text, [stream](const char* piece) { std::fputs(piece, stream); });
}

template <class Char>
void write_locked(const Char* text) {
    if (g_sink.userLog) {
        put(g_sink.userLog, text);
        commit_to_disk(g_sink.userLog);
    } else if (g_sink.defaultLog) {
        put(g_sink.defaultLog, text);
        std::fflush(g_sink.defaultLog);
    }
    if (log_flags() & QX_LOG_TO_STDOUT) log_emit(QX_LOG_INFO, text);
}

void close_user_log() {
    if (!g_sink.userLog) return;
    std::fclose(g_sink.userLog);
    g_sink.userLog = nullptr;
    sink_write("CloseUserLog()\r\n");
}

// name + ".log" unless the name already ends in ".log" (any case); false when it does not fit.
bool user_log_path(const wchar_t* name, wchar_t (&path)[kPathChars]) {
    const std::size_t n = std::wcslen(name);
    const bool hasExtension = n >= 4 && std::towlower(name[n - 4]) == L'.' && std::towlower(name[n - 3]) == L'l' &&
                              std::towlower(name[n - 2]) == L'o' && std::towlower(name[n - 1]) == L'g';
    const int written = std::swprintf(path, kPathChars, hasExtension ? L"%ls" : L"%ls.log", name);
    return written >= 0 && static_cast<std::size_t>(written) < kPathChars;
}

void open_user_log_locked(const wchar_t* name) {
    wchar_t path[kPathChars];
    if (!user_log_path(name, path)) {
        QXL_TraceA(nullptr, 0, "Error(%d): %s\r\n", ENAMETOOLONG, scq_strerror(ENAMETOOLONG));
        return;
    }
    std::wmemcpy(g_sink.userPath, path, kPathChars);
    QXL_TraceW(nullptr, 0, L"OpenUserLog(\"%ls\")\r\n", path);
    char utf8[kPathChars * 4];
    wide_to_utf8(utf8, sizeof utf8, path);
    g_sink.userLog = open_user_log(utf8);
    if (!g_sink.userLog) {
        const int error = errno;
        QXL_TraceA(nullptr, 0, "Error(%d): %s\r\n", error, scq_strerror(error));
    }
}

}  // namespace

void sink_write(const char* text) {
    std::lock_guard<std::recursive_mutex> hold(g_sink.lock);
    write_locked(text);
}

void sink_write(const wchar_t* text) {
    std::lock_guard<std::recursive_mutex> hold(g_sink.lock);
    write_locked(text);
}

void log_sink_open() {
    std::string path;
    FILE* stream = open_default_log(path);
    std::lock_guard<std::recursive_mutex> hold(g_sink.lock);
    g_sink.defaultLog = stream;
    const std::wstring wide = to_wide(path.c_str());
    if (wide.size() < kPathChars) std::wmemcpy(g_sink.defaultPath, wide.c_str(), wide.size() + 1);  // never a cut path
}

void log_sink_close() {
    std::lock_guard<std::recursive_mutex> hold(g_sink.lock);
    close_user_log();
    if (g_sink.defaultLog) std::fclose(g_sink.defaultLog);
    g_sink.defaultLog = nullptr;
}


}  // namespace qx::support

using namespace qx::support;

extern "C" {

QX_VARNEL_API void QXL_SetUserLog(const wchar_t* name) {
    std::lock_guard<std::recursive_mutex> hold(g_sink.lock);
    close_user_log();
    if (name) open_user_log_locked(name);
}

QX_VARNEL_API uint32_t QXL_ShowLastLogFile(void) {
    constexpr uint32_t kNoSuchFile = 0xFFFFFFFF, kFolder = 0x10;
    wchar_t path[kPathChars];
    {
        std::lock_guard<std::recursive_mutex> hold(g_sink.lock);
        std::wmemcpy(path, g_sink.userPath, kPathChars);
    }
    if (wsh_isDirectoryW(path)) return kFolder;
    if (!wsh_isExistingFileW(path)) return kNoSuchFile;
    // The file was opened relative to the working folder, not to the executable's folder that
    // wsh_execute would take for a relative path.
    const std::wstring folder = to_wide(current_folder().c_str());
    return static_cast<uint32_t>(wsh_execute(wsh_getAbsPathW(folder.c_str(), path), nullptr, 1, 0));
}

QX_VARNEL_API const wchar_t* QXL_GetDefaultLogPath(void) { return g_sink.defaultPath; }

}

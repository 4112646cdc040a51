// Opening files with their associated program, the open-file dialog and ending another process.
#include <qx/support/errors.h>
#include <qx/support/paths.h>
#include <qx/support/process.h>

#include <platform/export_guard.h>
#include "path_text.h"
#include "file_ops.h"

#include <cerrno>
#include <cwchar>
#include <fcntl.h>
#include <poll.h>
#include <csignal>
#include <sys/syscall.h>
#include <unistd.h>

using namespace qx::support;
using qx::platform::guarded;

namespace {

constexpr std::size_t kMaxFilterPairs = 64;  // a filter list is ended by an empty text; stop here anyway

// zenity's "--file-filter=Description | pattern pattern" for each pair of the filter list.
std::vector<std::string> filter_arguments(const wchar_t* filter) {
    // The list is a run of null-terminated texts, description and patterns in turn.
    // L"Images\0*.png;*.jpg\0" followed by an empty text gives "--file-filter=Images | *.png
    // *.jpg". A null or empty filter gives no arguments.
    std::vector<std::string> out;
    for (std::size_t pair = 0; filter && *filter && pair < kMaxFilterPairs; ++pair) {
        const wchar_t* description = filter;
        const wchar_t* patterns = description + std::wcslen(description) + 1;
        // A description without patterns ends the list; stepping over the empty text could lead
        // past the end of the caller's buffer.
        if (!*patterns) break;
        std::string list = to_utf8(patterns);
        for (char& c : list)
            if (c == ';') c = ' ';
        out.push_back("--file-filter=" + to_utf8(description) + " | " + list);
        filter = patterns + std::wcslen(patterns) + 1;
    }
    return out;
}

// The dialog's answer: its standard output without the line end, empty when cancelled.
std::string run_dialog(const std::vector<std::string>& args) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return {};
    child_process_ct dialog;
    child_options_st options;
    options.stdoutFd = fds[1];
    const int started = dialog.start("zenity", args, options);
    ::close(fds[1]);
    std::string answer;
    char buffer[1024];
    ssize_t n;
    // Reads to end of file before waiting for the exit, so a dialog with more output than the pipe
    // holds cannot block for good.
    while (started == 0 && ((n = ::read(fds[0], buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR)))
        if (n > 0) answer.append(buffer, static_cast<std::size_t>(n));
    ::close(fds[0]);
    // A non-zero exit code discards whatever was printed. On an early return the destructor of
    // dialog ends a child that is still unreaped.
    if (started != 0 || !dialog.wait(-1) || dialog.exitCode() != 0) return {};
    while (!answer.empty() && (answer.back() == '\n' || answer.back() == '\r')) answer.pop_back();
    return answer;
}

const wchar_t* open_file_name(const wchar_t* file, const wchar_t* folder, const wchar_t* filter,
                              const wchar_t* title, const wchar_t* defExt) {
    // The result points into this one buffer: it stays valid until the next successful call
    // overwrites it, and concurrent callers share it.
    static wchar_t chosen[QX_PATH_CHARS];
    if (find_program("zenity").empty()) return nullptr;
    std::vector<std::string> args = {"zenity", "--file-selection"};
    if (title) args.push_back("--title=" + to_utf8(title));
    // The trailing '/' keeps folder and file apart, and with no file given it makes the dialog
    // start inside the folder.
    std::string start = folder && *folder ? to_utf8(folder) + "/" : std::string();
    if (file) start += to_utf8(file);
    if (!start.empty()) args.push_back("--filename=" + start);
    for (auto& f : filter_arguments(filter)) args.push_back(std::move(f));
    std::string path = run_dialog(args);
    // The default extension is tried only for a path that is not an existing file and whose last
    // component has no '.': "report" with "txt" becomes "report.txt", while "notes.v2" stays as it
    // is. The completed path must still exist to be returned.
    if (!path.empty() && !is_existing_file(path) && defExt && *defExt) {
        const std::string name = path.substr(path.find_last_of('/') + 1);
        if (name.find('.') == std::string::npos) path.append(1, '.').append(to_utf8(defExt));
    }
    if (path.empty() || !is_existing_file(path)) return nullptr;
    const std::wstring wide = to_wide(path.c_str());
    // One element is needed for the terminator, so a text of exactly QX_PATH_CHARS characters is
    // refused rather than cut.
    if (wide.size() >= QX_PATH_CHARS) return nullptr;
    wide.copy(chosen, wide.size());
    chosen[wide.size()] = 0;
    return chosen;
}

// Returns 1 once xdg-open has been started, which does not tell whether it managed to open the
// file. A null path, a missing file or a failed start gives 0.
int execute(const wchar_t* path) {
    if (!path) return 0;
    const std::wstring folder = wsh_getModulePathW(L"", nullptr);
    const std::string file = to_utf8(wsh_getAbsPathW(folder.c_str(), path));
    if (!is_existing_file(file)) return 0;
    // The absolute path begins with '/', so xdg-open can never take it for an option.
    return spawn_detached("xdg-open", {"xdg-open", file}, to_utf8(folder.c_str())) == 0 ? 1 : 0;
}

}  // namespace

extern "C" {

QX_VARNEL_API const wchar_t* wsh_getOpenFileName(void* /*owner*/, const wchar_t* file, const wchar_t* folder,
                                                 const wchar_t* filter, const wchar_t* title,
                                                 const wchar_t* defExt) {
    return guarded<const wchar_t*>(nullptr, [&] { return open_file_name(file, folder, filter, title, defExt); });
}

QX_VARNEL_API int wsh_execute(const wchar_t* path, void* /*owner*/, int /*showNormal*/, int /*waitIdle*/) {
    try {
        // Exceptions stop here, so none crosses the C interface; they turn into the error display
        // and a result of 0.
        return execute(path);
    } catch (...) {
        win_showLastError();
        return 0;
    }
}

// The handle is a pidfd number carried in a pointer. Sends SIGTERM and then waits without limit
// for the process to end, with no step up to SIGKILL; the exit code argument has no effect. The
// process is not reaped here.
QX_VARNEL_API int wsh_safeTerminateProcess(void* process, uint32_t /*exitCode*/) {
    const int pidfd = static_cast<int>(reinterpret_cast<intptr_t>(process));
    pollfd p{pidfd, POLLIN, 0};
    const int ended = pidfd >= 0 ? ::poll(&p, 1, 0) : -1;
    // poll reports a descriptor that is not open as a positive count with POLLNVAL, so this test
    // must come before the one that takes a positive count for an ended process.
    if (ended < 0 || (p.revents & POLLNVAL)) {
        errno = EBADF;
        return 0;
    }
    if (ended > 0) {
        errno = ESRCH;
        return 0;
    }
    if (::syscall(SYS_pidfd_send_signal, pidfd, SIGTERM, nullptr, 0u) != 0) return 0;
    while (::poll(&p, 1, -1) < 0 && errno == EINTR) {}
    return 1;
}

}

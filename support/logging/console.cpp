// The console of the Log family: the process's standard output, opened on the controlling
// terminal when the process has none. Wide standard streams are given stream buffers that write
// UTF-8 bytes, so that no C stream ever turns wide-oriented.
#include <qx/support/locale.h>
#include <qx/support/trace.h>

#include "log_output.h"
#include "platform/utf_convert.h"

#include <atomic>
#include <cstdio>
#include <fcntl.h>
#include <iostream>
#include <streambuf>
#include <unistd.h>

using namespace qx::support;

namespace {

// A wide stream buffer without a buffer: each character goes to its C stream as UTF-8.
// Used by whichever thread writes to wcout/wcerr; stdio's own stream lock serialises writes.
class trdbuf : public std::wstreambuf {
public:
    explicit trdbuf(FILE* stream) : m_stream(stream) {}

protected:
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        const wchar_t one[2] = {traits_type::to_char_type(c), 0};
        char utf8[8];
        const std::size_t n = wide_to_utf8(utf8, sizeof utf8, one);
        return std::fwrite(utf8, 1, n, m_stream) == n ? c : traits_type::eof();
    }

private:
    FILE* m_stream;
};

// Console state and redirection: changed by ConsoleLog_Init2/ConsoleLog_Free, which the host
// calls from one thread; the state is atomic only so that ConsoleLog_IsWorking may read it anywhere.
std::atomic<int> g_consoleState{0};
trdbuf* g_wideOut = nullptr;  // made on the first redirection, kept until the process ends
trdbuf* g_wideErr = nullptr;
std::wstreambuf* g_savedWideOut = nullptr;
std::wstreambuf* g_savedWideErr = nullptr;
bool g_openedStderr = false;  // standard error was also missing and now is the terminal

bool descriptor_is_open(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

// Puts `source` onto `target` as an inheritable descriptor; false when that fails.
bool move_onto(int source, int target) {
    if (source == target) return ::fcntl(target, F_SETFD, 0) == 0;
    return ::dup2(source, target) == target;
}

// The terminal stands in for a console window the process did not have.
bool open_terminal_as_stdout() {
    const int fd = ::open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = move_onto(fd, STDOUT_FILENO);
    g_openedStderr = ok && !descriptor_is_open(STDERR_FILENO) && move_onto(fd, STDERR_FILENO);
    if (fd != STDOUT_FILENO && fd != STDERR_FILENO) ::close(fd);
    if (ok) std::clearerr(stdout);
    if (g_openedStderr) std::clearerr(stderr);
    return ok;
}

// Releasing the terminal leaves /dev/null on the descriptors, so no later file can take them.
void release_terminal() {
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null < 0) return;
    move_onto(null, STDOUT_FILENO);
    if (g_openedStderr) move_onto(null, STDERR_FILENO);
    if (null != STDOUT_FILENO && null != STDERR_FILENO) ::close(null);
    g_openedStderr = false;
}

void print_banner() {
    std::fputs("Redirecting...\r\n stderr", stderr);
    std::fputs(", stdout", stdout);
    std::cerr << ", std::cerr" << std::flush;
    std::cout << ", std::cout" << std::flush;
    std::wcerr << L", std::wcerr" << std::flush;
    std::wcout << L", std::wcout" << std::flush;
    std::fputs("\r\n", stderr);
    std::fflush(stderr);
    std::fflush(stdout);
}

void attach(int state) {
    if (!g_wideOut) {
        g_wideOut = new trdbuf(stdout);
        g_wideErr = new trdbuf(stderr);
    }
    g_savedWideOut = std::wcout.rdbuf(g_wideOut);
    g_savedWideErr = std::wcerr.rdbuf(g_wideErr);
    QXL_SetLibraryLocale();
    g_consoleState.store(state);
    if (log_flags() & (QX_LOG_TO_STDOUT | QX_LOG_INFO)) print_banner();
}

void detach() {
    const int state = g_consoleState.load();
    if (state == 0) return;
    std::wcout.rdbuf(g_savedWideOut);
    std::wcerr.rdbuf(g_savedWideErr);
    g_savedWideOut = g_savedWideErr = nullptr;
    if (state == 2) release_terminal();
    g_consoleState.store(0);
}

}  // namespace

extern "C" {

QX_VARNEL_API int ConsoleLog_Init2(std::uint32_t flags) {
    set_log_flags(flags);
    if (flags == 0) {
        detach();
        return 1;
    }
    if (g_consoleState.load() != 0) return 1;
    int state;
    if (descriptor_is_open(STDOUT_FILENO)) state = 1;
    else if (open_terminal_as_stdout()) state = 2;
    else return 0;
    attach(state);
    return 1;
}

QX_VARNEL_API void ConsoleLog_Free(void) { detach(); }

QX_VARNEL_API int ConsoleLog_IsWorking(void) { return g_consoleState.load(); }

QX_VARNEL_API std::uint32_t ConsoleLog_GetFlags(void) { return log_flags(); }

}

#include "encoding_thread.h"

#include <qx/support/errors.h>
#include <qx/support/process.h>
#include <qx/support/strings.h>
#include <qx/support/trace.h>

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace {

constexpr int kStopGraceMs = 1000;  // SIGTERM, then SIGKILL after this

void signal_fd(int fd) {
    const std::uint64_t one = 1;
    (void)!::write(fd, &one, sizeof one);
}

}  // namespace

encoding_thread_ct::encoding_thread_ct()
    : m_endedFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)), m_finishFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

encoding_thread_ct::~encoding_thread_ct() {
    finish(0);
    if (m_endedFd >= 0) ::close(m_endedFd);
    if (m_finishFd >= 0) ::close(m_finishFd);
}

int encoding_thread_ct::start(const std::string& program, const std::vector<std::string>& arguments,
                              const std::string& workDir, const std::wstring& commandLine, pid_t& pid) {
    pid = 0;
    if (m_thread.joinable()) return EBUSY;
    if (m_endedFd < 0 || m_finishFd < 0) return EMFILE;
    std::uint64_t drained;
    (void)!::read(m_endedFd, &drained, sizeof drained);
    (void)!::read(m_finishFd, &drained, sizeof drained);
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_started = false;
        m_startError = 0;
        m_pid = 0;
        m_exitCode = -1;
    }
    m_thread = std::thread(&encoding_thread_ct::run, this, program, arguments, workDir, commandLine);
    std::unique_lock<std::mutex> lock(m_lock);
    m_startedCond.wait(lock, [this] { return m_started; });
    pid = m_pid;
    if (m_startError == 0) return 0;
    const int error = m_startError;
    lock.unlock();
    m_thread.join();
    return error;
}

int encoding_thread_ct::finish(int waitMs) {
    if (!m_thread.joinable()) {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_exitCode;
    }
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_finishWaitMs = waitMs;
    }
    signal_fd(m_finishFd);
    m_thread.join();
    std::lock_guard<std::mutex> lock(m_lock);
    return m_exitCode;
}

void encoding_thread_ct::run(std::string program, std::vector<std::string> arguments, std::string workDir,
                             std::wstring commandLine) {
    QXL_Trace::trace(nullptr, 0, L">>> EncodingThread() Started\n");
    QXL_Trace::trace(nullptr, 0, L" - AppPath: %ls\n", scq_utf8_to_ws(program.c_str()));
    QXL_Trace::trace(nullptr, 0, L" - CmdLine: %ls\n", commandLine.c_str());
    QXL_Trace::trace(nullptr, 0, L" - WorkDir: %ls\n", scq_utf8_to_ws(workDir.c_str()));

    qx::support::child_process_ct child;
    qx::support::child_options_st options;
    const int nullInput = ::open("/dev/null", O_RDONLY | O_CLOEXEC);  // the host's keyboard stays the host's
    options.stdinFd = nullInput;
    options.workingDir = workDir;
    const int error = child.start(program, arguments, options);
    if (nullInput >= 0) ::close(nullInput);
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_started = true;
        m_startError = error;
        m_pid = child.pid();
    }
    m_startedCond.notify_all();
    if (error != 0) {
        QXL_Trace::trace("Movara", __LINE__, L"EncodingThread() CreateProcess() failed:\n");
        QXL_Trace::trace("Movara", __LINE__, L"%ls\n", win_getErrorMsg(static_cast<std::uint32_t>(error)));
        signal_fd(m_endedFd);
        return;
    }

    // Wait for the child's end or for finish(), whichever comes first.
    for (;;) {
        pollfd fds[2] = {{child.pidfd(), POLLIN, 0}, {m_finishFd, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0 && errno == EINTR) continue;
        if (fds[0].revents) break;
        if (fds[1].revents) {
            int waitMs;
            {
                std::lock_guard<std::mutex> lock(m_lock);
                waitMs = m_finishWaitMs;
            }
            if (!child.wait(waitMs)) child.end(kChildStoppedExitCode, kStopGraceMs);
            break;
        }
    }
    child.wait(-1);
    const int code = child.exitCode();
    QXL_Trace::trace(nullptr, 0, L">>> GetExitCodeProcess(%d): %d(0x%08X)\n", static_cast<int>(child.pid()), code,
                     static_cast<unsigned>(code));
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_exitCode = code;
    }
    signal_fd(m_endedFd);
}

/*
 * Runs one child process at a time on a thread of its own. start() hands the arguments over by
 * copy and blocks until run() reports the launch result; run() then sleeps on two descriptors, the
 * child's and m_finish, and at the end records the exit code and signals m_ended. After a
 * successful start(), finish() must come before the next start(), even when the child has already
 * ended, since it joins the thread.
 */
#include "encoding_thread.h"

#include <qx/support/errors.h>
#include <qx/support/process.h>
#include <qx/support/strings.h>
#include <qx/support/trace.h>

#include <platform/unique_fd.h>

#include <cerrno>
#include <cstdint>

namespace {

constexpr int kStopGraceMs = 1000;  // SIGTERM, then SIGKILL after this

}  // namespace

encoding_thread_ct::~encoding_thread_ct() { finish(0); }

int encoding_thread_ct::start(const std::string& program, const std::vector<std::string>& arguments,
                              const std::string& workDir, const std::wstring& commandLine, pid_t& pid) {
    pid = 0;
    if (m_thread.joinable()) return EBUSY;
    if (!m_ended.valid() || !m_finish.valid()) return EMFILE;
    // Signals left from an earlier run would mislead this one: a stale m_finish would send run()
    // straight into its final wait.
    m_ended.drain();
    m_finish.drain();
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_started = false;
        m_startError = 0;
        m_pid = 0;
        m_exitCode = -1;
    }
    m_thread = std::thread(&encoding_thread_ct::run, this, program, arguments, workDir, commandLine);
    std::unique_lock<std::mutex> lock(m_lock);
    // The predicate covers a run() that reports before this wait begins, when the notification
    // alone would be missed.
    m_startedCond.wait(lock, [this] { return m_started; });
    pid = m_pid;
    if (m_startError == 0) return 0;
    const int error = m_startError;
    lock.unlock();
    m_thread.join();
    return error;
}

int encoding_thread_ct::finish(int waitMs) {
    // With no thread to join, the stored code is returned: -1 if no child ran, or the last run's
    // code on a repeated call.
    if (!m_thread.joinable()) {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_exitCode;
    }
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_finishWaitMs = waitMs;
    }
    // Must follow the store of m_finishWaitMs, which run() reads once it wakes.
    m_finish.signal();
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
    int error;
    {
        // The host's keyboard stays the host's.
        const qx::platform::unique_fd_ct nullInput = qx::platform::open_fd("/dev/null", O_RDONLY);
        options.stdinFd = nullInput.get();
        options.workingDir = workDir;
        error = child.start(program, arguments, options);
    }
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
        m_ended.signal();
        return;
    }

    // Wait for the child's end or for finish(), whichever comes first.
    if (qx::platform::wait_readable({child.pidfd(), m_finish.fd()}) == 1) {
        int waitMs;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            waitMs = m_finishWaitMs;
        }
        // With finish(0), as the destructor calls it, a child still running gets no extra time:
        // SIGTERM, up to 1000 ms of grace, then SIGKILL.
        if (!child.wait(waitMs)) child.end(kChildStoppedExitCode, kStopGraceMs);
    }
    child.wait(-1);
    const int code = child.exitCode();
    QXL_Trace::trace(nullptr, 0, L">>> GetExitCodeProcess(%d): %d(0x%08X)\n", static_cast<int>(child.pid()), code,
                     static_cast<unsigned>(code));
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_exitCode = code;
    }
    // Comes after the exit code is stored, so whoever wakes on endedFd() finds it recorded.
    m_ended.signal();
}

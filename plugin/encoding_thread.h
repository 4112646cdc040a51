// The thread that runs the child encoder: it starts the program, waits for its end and records
// its exit code. The caller's thread starts and finishes it; the two meet only under m_lock.
#pragma once

#include <platform/wake_fd.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

// Exit code recorded for a child that had to be stopped.
constexpr int kChildStoppedExitCode = 4444;

// One run of one child. start() and finish() on the caller's thread; run() on its own thread.
class encoding_thread_ct {
public:
    encoding_thread_ct() = default;
    ~encoding_thread_ct();
    encoding_thread_ct(const encoding_thread_ct&) = delete;
    encoding_thread_ct& operator=(const encoding_thread_ct&) = delete;

    // Starts the thread, which starts `program` with `arguments` (program name first) in
    // `workDir`, its standard input the null device, output and error ours; `commandLine` is the
    // arguments as the log shows them. Returns once the child runs (0, its pid in `pid`) or could
    // not be started (the errno; the thread has ended).
    int start(const std::string& program, const std::vector<std::string>& arguments, const std::string& workDir,
              const std::wstring& commandLine, pid_t& pid);
    // Becomes readable when the child has ended (or never started); -1 before start().
    int endedFd() const { return m_ended.fd(); }
    // Gives the child up to waitMs more to end by itself, then stops it (exit code 4444), and joins
    // the thread. The child's exit code (128 + signal when a signal ended it), or -1 when there
    // was no child. Harmless when nothing was started.
    int finish(int waitMs);

private:
    void run(std::string program, std::vector<std::string> arguments, std::string workDir, std::wstring commandLine);

    std::thread m_thread;
    qx::platform::wake_fd_ct m_ended;   // signalled by run() once the child has ended
    qx::platform::wake_fd_ct m_finish;  // signalled by finish(): the final wait begins
    std::mutex m_lock;       // guards the fields below
    std::condition_variable m_startedCond;
    bool m_started = false;  // the start attempt is over
    int m_startError = 0;
    pid_t m_pid = 0;
    int m_finishWaitMs = 0;
    int m_exitCode = -1;
};

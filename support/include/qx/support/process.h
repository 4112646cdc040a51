// Child processes: started with an argument vector (never through a shell), ended with SIGTERM
// and, after a grace period, SIGKILL.
#pragma once

#include <qx/export.h>

#include <string>
#include <sys/types.h>
#include <vector>

namespace qx::support {

// Where the child's standard descriptors come from; -1 keeps ours. The child gets descriptors 0,
// 1 and 2 and nothing else (every other descriptor is closed in it).
struct child_options_st {
    int stdinFd = -1;
    int stdoutFd = -1;
    int stderrFd = -1;
    std::string workingDir;  // empty: ours
};

// One child process. Used by one thread at a time; holds no lock. The destructor ends a child
// that still runs (end(-1, 1000)) and reaps it, so no zombie is left behind.
class QX_VARNEL_API child_process_ct {
public:
    child_process_ct() = default;
    ~child_process_ct();
    child_process_ct(const child_process_ct&) = delete;
    child_process_ct& operator=(const child_process_ct&) = delete;

    // Starts `program` (looked up on PATH when it has no '/') with `args` as its argument vector
    // (args[0] is the name the child sees; an empty vector uses the program). Returns 0, EBUSY when
    // this object already has a child, or the errno of the failure (ENOENT: no such program).
    int start(const std::string& program, const std::vector<std::string>& args,
              const child_options_st& options = {});

    // Waits up to timeoutMs (-1: no limit) for the child to exit and reaps it. True when it has
    // exited (also when there never was a child).
    bool wait(int timeoutMs);

    // True while a started child has not exited (reaps it when it has).
    bool isRunning();

    // The exit status: the child's exit code, 128 + the signal number when a signal ended it, or
    // the code given to end() when end() had to stop it; -1 while it runs or before start().
    int exitCode() const { return m_exitCode; }

    // Sends SIGTERM, waits up to graceMs, then SIGKILL and waits for the end. When a signal was
    // needed, exitCode() reports exitCodeWhenEnded. Returns true when the child is gone.
    bool end(int exitCodeWhenEnded, int graceMs);

    pid_t pid() const { return m_pid; }     // 0 when none was started
    int pidfd() const { return m_pidfd; }   // -1 when none; owned by this object

private:
    void reap();
    pid_t m_pid = 0;
    int m_pidfd = -1;
    int m_exitCode = -1;
    bool m_reaped = true;
};

// The path exec would run for `program`: a name with a '/' as given, else the first executable
// regular file of that name on PATH; empty when there is none. Any thread.
QX_VARNEL_API std::string find_program(const std::string& program);

// Starts a program that outlives us and is never waited for (it is handed to init). Returns 0
// when the program was started, else the errno of the failure. Any thread.
QX_VARNEL_API int spawn_detached(const std::string& program, const std::vector<std::string>& args,
                                 const std::string& workingDir = {});

}  // namespace qx::support

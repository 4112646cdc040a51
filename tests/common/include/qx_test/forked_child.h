// A forked child process for the cross-process tests: runs a function, reports through a pipe and
// is always reaped (killed first when still running) when the test ends.
#pragma once

#include <csignal>
#include <fcntl.h>
#include <functional>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qx_test {

class forked_child_ct {
public:
    // The child runs `body(reportFd)` and exits with its result.
    explicit forked_child_ct(const std::function<int(int)>& body) {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(fds[0]);
            ::_exit(body(fds[1]));
        }
        ::close(fds[1]);
        m_report = fds[0];
    }
    ~forked_child_ct() {
        if (m_pid > 0 && !m_reaped) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        if (m_report >= 0) ::close(m_report);
    }
    forked_child_ct(const forked_child_ct&) = delete;
    forked_child_ct& operator=(const forked_child_ct&) = delete;

    // Waits for the child's one-byte report; false when it ended without one.
    bool awaitReport() {
        char c;
        return ::read(m_report, &c, 1) == 1;
    }
    void kill() { ::kill(m_pid, SIGKILL); }
    // The exit code, or 128 + signal.
    int wait() {
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        m_reaped = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    pid_t pid() const { return m_pid; }

    static void report(int fd) { (void)!::write(fd, "!", 1); }

private:
    pid_t m_pid = -1;
    int m_report = -1;
    bool m_reaped = false;
};

}  // namespace qx_test

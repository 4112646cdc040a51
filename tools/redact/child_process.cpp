/*
 * Starts a program, feeds its standard input over a socket and collects how it ended. The order is
 * start(), write_stdin() as often as needed, then wait(), which closes the input itself. wait()
 * also clears m_started, so that later calls to running() and signal_child() no longer touch the
 * ended process.
 */
#include "child_process.h"

#include <signal.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include <platform/ffmpeg_program.h>

namespace qx_redact {
namespace {

constexpr int kPollMs = 10;
constexpr int kEndGraceMs = 1000;

}  // namespace

std::string ChildExit::describe() const {
    if (!started) return "not started";
    if (stopped) return "stopped";
    // A status of 137 reads as signal 9, as 137 - 128 = 9.
    if (status > 128) return "ended by signal " + std::to_string(status - 128) + " (" + strsignal(status - 128) + ")";
    return "exit code " + std::to_string(status);
}

ChildProcess::~ChildProcess() { close_stdin(); }

bool ChildProcess::start(const std::vector<std::string>& argv, bool pipe_stdin, std::string* error) {
    if (argv.empty()) {
        *error = "no program to start";
        return false;
    }
    // A socket pair rather than a pipe: send() with MSG_NOSIGNAL reports a reader that went
    // away as an error instead of raising SIGPIPE in the whole process.
    int fds[2] = {-1, -1};
    if (pipe_stdin && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) {
        *error = argv[0] + ": cannot make a pipe: " + std::strerror(errno);
        return false;
    }
    const qx::platform::unique_fd_ct child_end(fds[0]);
    qx::platform::unique_fd_ct our_end(fds[1]);
    // Makes the connection one-way like a pipe: the child can read from its end but not write to
    // it.
    if (pipe_stdin) ::shutdown(child_end.get(), SHUT_WR);
    qx::support::child_options_st options;
    options.stdinFd = child_end.get();
    if (const int rc = m_child.start(argv[0], argv, options); rc != 0) {
        *error = argv[0] + ": cannot start: " + std::strerror(rc);
        return false;
    }
    m_stdin = std::move(our_end);
    m_started = true;
    return true;
}

bool ChildProcess::write_stdin(const void* data, size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0 && m_stdin) {
        // send() may take part of the data, so the loop goes on from where it stopped. Without an
        // open input the loop is skipped and non-empty data gives false.
        const ssize_t n = ::send(m_stdin.get(), p, size, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        size -= static_cast<size_t>(n);
    }
    return size == 0;
}

void ChildProcess::close_stdin() { m_stdin.reset(); }

ChildExit ChildProcess::wait(const std::function<bool()>& should_stop) {
    ChildExit e;
    if (!m_started) return e;
    // A child that reads to the end of its input would otherwise not finish, and neither would
    // this wait.
    close_stdin();
    e.started = true;
    // Without `should_stop` there is nothing to poll, so -1 waits with no time limit.
    while (!m_child.wait(should_stop ? kPollMs : -1)) {
        if (should_stop && should_stop()) {
            m_child.end(-1, kEndGraceMs);
            e.stopped = true;
            break;
        }
    }
    e.status = m_child.exitCode();
    m_started = false;
    return e;
}

bool ChildProcess::running() { return m_started && m_child.isRunning(); }

int ChildProcess::signal_child(int sig) { return running() ? ::kill(m_child.pid(), sig) : -1; }

bool find_ffmpeg(std::string* program, std::string* error) {
    const qx::platform::ffmpeg_program_st found = qx::platform::find_ffmpeg_program();
    if (!found.usable) {
        *error = "QX_FFMPEG names " + found.path + ", which is not an executable file";
        return false;
    }
    *program = found.path;
    return true;
}

}  // namespace qx_redact

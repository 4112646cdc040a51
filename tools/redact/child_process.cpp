#include "child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

extern char** environ;

namespace qx_redact {
namespace {

constexpr auto kPollInterval = std::chrono::milliseconds(10);
constexpr auto kTermGrace = std::chrono::seconds(1);

// Owns a posix_spawn_file_actions_t.
struct FileActions {
    posix_spawn_file_actions_t fa;
    FileActions() { posix_spawn_file_actions_init(&fa); }
    ~FileActions() { posix_spawn_file_actions_destroy(&fa); }
};

ChildExit exit_from_status(int status) {
    ChildExit e;
    e.started = true;
    if (WIFEXITED(status)) e.exit_code = WEXITSTATUS(status);
    else if (WIFSIGNALED(status)) e.signal = WTERMSIG(status);
    return e;
}

}  // namespace

std::string ChildExit::describe() const {
    if (!started) return "not started";
    if (stopped) return "stopped";
    if (signal) return std::string("killed by signal ") + std::to_string(signal) + " (" + strsignal(signal) + ")";
    return "exit code " + std::to_string(exit_code);
}

ChildProcess::~ChildProcess() {
    close_stdin();
    if (m_pid > 0) terminate();
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept : m_pid(other.m_pid), m_stdin(other.m_stdin) {
    other.m_pid = -1;
    other.m_stdin = -1;
}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
    if (this != &other) {
        close_stdin();
        if (m_pid > 0) terminate();
        m_pid = other.m_pid;
        m_stdin = other.m_stdin;
        other.m_pid = -1;
        other.m_stdin = -1;
    }
    return *this;
}

bool ChildProcess::start(const std::vector<std::string>& argv, bool pipe_stdin, std::string* error) {
    if (argv.empty()) {
        *error = "no program to start";
        return false;
    }
    int fds[2] = {-1, -1};
    if (pipe_stdin && ::pipe2(fds, O_CLOEXEC) != 0) {
        *error = argv[0] + ": cannot make a pipe: " + std::strerror(errno);
        return false;
    }
    FileActions actions;
    if (pipe_stdin) posix_spawn_file_actions_adddup2(&actions.fa, fds[0], 0);
    else posix_spawn_file_actions_addopen(&actions.fa, 0, "/dev/null", O_RDONLY, 0);

    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, argv[0].c_str(), &actions.fa, nullptr, args.data(), environ);
    if (pipe_stdin) ::close(fds[0]);
    if (rc != 0) {
        if (pipe_stdin) ::close(fds[1]);
        *error = argv[0] + ": cannot start: " + std::strerror(rc);
        return false;
    }
    m_pid = pid;
    m_stdin = pipe_stdin ? fds[1] : -1;
    return true;
}

bool ChildProcess::write_stdin(const void* data, size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0 && m_stdin >= 0) {
        // A child that stopped reading must give an error here, not a SIGPIPE that ends us.
        sigset_t block, old;
        sigemptyset(&block);
        sigaddset(&block, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &block, &old);
        const ssize_t n = ::write(m_stdin, p, size);
        const int saved = errno;
        if (n < 0 && saved == EPIPE) {
            const timespec zero{0, 0};
            sigtimedwait(&block, nullptr, &zero);  // drop the pending SIGPIPE
        }
        pthread_sigmask(SIG_SETMASK, &old, nullptr);
        if (n < 0) {
            if (saved == EINTR) continue;
            return false;
        }
        p += n;
        size -= static_cast<size_t>(n);
    }
    return size == 0;
}

void ChildProcess::close_stdin() {
    if (m_stdin >= 0) ::close(m_stdin);
    m_stdin = -1;
}

ChildExit ChildProcess::wait(const std::function<bool()>& should_stop) {
    ChildExit e;
    if (m_pid <= 0) return e;
    close_stdin();
    for (;;) {
        int status = 0;
        const pid_t r = ::waitpid(m_pid, &status, should_stop ? WNOHANG : 0);
        if (r == m_pid) {
            m_pid = -1;
            return exit_from_status(status);
        }
        if (r < 0 && errno != EINTR) {
            m_pid = -1;
            e.started = true;
            return e;
        }
        if (should_stop && should_stop()) {
            terminate();
            e.started = true;
            e.stopped = true;
            return e;
        }
        if (should_stop) std::this_thread::sleep_for(kPollInterval);
    }
}

void ChildProcess::terminate() {
    ::kill(m_pid, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + kTermGrace;
    int status = 0;
    while (::waitpid(m_pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= deadline) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(kPollInterval);
    }
    m_pid = -1;
}

std::string find_ffmpeg() {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path beside = fs::read_symlink("/proc/self/exe", ec).parent_path() / "ffmpeg";
    if (!ec && ::access(beside.c_str(), X_OK) == 0) return beside.string();
    if (const char* env = std::getenv("QX_FFMPEG"); env && *env) return env;
    return "ffmpeg";
}

}  // namespace qx_redact

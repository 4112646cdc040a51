/*
 * Starts programs either as an owned child, which can be waited for, ended and asked for its exit
 * code, or detached, with nobody left to wait for it. An owned child is followed through a pidfd
 * that becomes readable when the child ends. A successful start stores the pidfd and clears
 * m_reaped; wait polls it and, once it is readable, lets reap collect the status and set m_reaped
 * again. isRunning, end and the destructor all rely on wait, so an object holds at most one
 * unreaped child.
 */
#include <qx/support/process.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace qx::support {
namespace {

// Called through syscall(): this glibc's <sys/pidfd.h> lacks C linkage for C++.
int pidfd_open(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0u)); }
int pidfd_send_signal(int pidfd, int signal) {
    return static_cast<int>(::syscall(SYS_pidfd_send_signal, pidfd, signal, nullptr, 0u));
}

// argv as the exec functions want it; points into `args`, which must outlive it.
std::vector<char*> argument_vector(const std::string& program, const std::vector<std::string>& args) {
    // A non-empty args supplies argv[0] itself; program stands in only when args is empty, giving
    // {program, null}.
    std::vector<char*> argv;
    if (args.empty()) argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    return argv;
}

// Signals a host may have set to be ignored or handled; the child starts with the defaults.
void default_signals(sigset_t* set) {
    // An exec resets handled signals by itself but keeps ignored ones, so these have to be named
    // explicitly.
    sigemptyset(set);
    for (int s : {SIGPIPE, SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGCHLD, SIGUSR1, SIGUSR2, SIGALRM})
        sigaddset(set, s);
}

// RAII for the two spawn attribute objects.
struct spawn_setup_st {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    spawn_setup_st() {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
    }
    ~spawn_setup_st() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
};

}  // namespace

// With a live child this blocks: SIGTERM, up to one second of grace, then SIGKILL and a wait
// without limit.
child_process_ct::~child_process_ct() {
    if (!m_reaped) end(-1, 1000);
    if (m_pidfd >= 0) ::close(m_pidfd);
}

int child_process_ct::start(const std::string& program, const std::vector<std::string>& args,
                            const child_options_st& options) {
    if (!m_reaped) return EBUSY;
    spawn_setup_st setup;
    const int redirect[3] = {options.stdinFd, options.stdoutFd, options.stderrFd};
    for (int target = 0; target < 3; ++target)
        if (redirect[target] >= 0) posix_spawn_file_actions_adddup2(&setup.actions, redirect[target], target);
    if (!options.workingDir.empty())
        posix_spawn_file_actions_addchdir_np(&setup.actions, options.workingDir.c_str());
    // Has to follow the redirections, because it closes the descriptors they copy from; the child
    // keeps 0, 1 and 2.
    posix_spawn_file_actions_addclosefrom_np(&setup.actions, 3);
    sigset_t none, defaults;
    sigemptyset(&none);
    default_signals(&defaults);
    // Without an empty mask the child would inherit whatever signals the calling thread has
    // blocked.
    posix_spawnattr_setsigmask(&setup.attributes, &none);
    posix_spawnattr_setsigdefault(&setup.attributes, &defaults);
    posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<char*> argv = argument_vector(program, args);
    pid_t pid = 0;
    const int rc = ::posix_spawnp(&pid, program.c_str(), &setup.actions, &setup.attributes, argv.data(), environ);
    if (rc != 0) return rc;
    const int pidfd = pidfd_open(pid);  // the child is not reaped yet, so the pid cannot be reused
    if (pidfd < 0) {
        // Without a pidfd the child could not be waited for here: do not leave it running.
        const int error = errno;
        ::kill(pid, SIGKILL);
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {}
        return error;
    }
    // The pidfd of an earlier, reaped child stays open until here or the destructor. A failed
    // start leaves the members untouched.
    if (m_pidfd >= 0) ::close(m_pidfd);
    m_pid = pid;
    m_pidfd = pidfd;
    m_exitCode = -1;
    m_reaped = false;
    return 0;
}

void child_process_ct::reap() {
    siginfo_t info{};
    int rc;
    do rc = ::waitid(P_PIDFD, static_cast<id_t>(m_pidfd), &info, WEXITED);
    while (rc != 0 && errno == EINTR);
    // A code recorded by end() wins; a negative one counts as unset and gives way to the real
    // status. A child that exits with 3 yields 3, one killed by SIGKILL (9) yields 128 + 9 = 137.
    if (m_exitCode < 0) m_exitCode = info.si_code == CLD_EXITED ? info.si_status : 128 + info.si_status;
    m_reaped = true;
}

bool child_process_ct::wait(int timeoutMs) {
    if (m_reaped) return true;
    using clock = std::chrono::steady_clock;
    const auto deadline = clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    for (;;) {
        int left = -1;
        if (timeoutMs >= 0) {
            // Rounded up, so that a remaining 0.3 ms polls for 1 ms instead of spinning with a
            // timeout of 0.
            const auto ms = std::chrono::ceil<std::chrono::milliseconds>(deadline - clock::now()).count();
            left = ms > 0 ? static_cast<int>(ms) : 0;
        }
        pollfd p{m_pidfd, POLLIN, 0};
        const int n = ::poll(&p, 1, left);
        if (n > 0) {
            reap();
            return true;
        }
        // A failed poll also returns false, so isRunning() then reports the child as running. An
        // interrupted poll goes round again with the time that is left.
        if (n < 0 && errno != EINTR) return false;
        if (timeoutMs >= 0 && clock::now() >= deadline) return false;
    }
}

bool child_process_ct::isRunning() { return !wait(0); }

// A child that has already ended keeps its own exit code and the call returns true at once.
// Otherwise exitCodeWhenEnded replaces the real status, unless it is negative. The signals go
// through the pidfd, so they cannot hit a process that reuses the pid.
bool child_process_ct::end(int exitCodeWhenEnded, int graceMs) {
    if (wait(0)) return true;
    m_exitCode = exitCodeWhenEnded;  // recorded before the child can be reaped by a wait below
    pidfd_send_signal(m_pidfd, SIGTERM);
    pidfd_send_signal(m_pidfd, SIGCONT);  // a stopped child gets to act on the SIGTERM
    if (wait(graceMs)) return true;
    pidfd_send_signal(m_pidfd, SIGKILL);
    return wait(-1);
}

std::string find_program(const std::string& program) {
    if (program.find('/') != std::string::npos) return program;
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
    std::size_t start = 0;
    // The bound is inclusive so that a trailing ':' still yields its empty entry, which means the
    // current directory: "/a:" tries /a and then ".".
    while (start <= dirs.size()) {
        std::size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        std::string dir = dirs.substr(start, end - start);
        const std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + program;
        struct stat st;
        if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return {};
}


int spawn_detached(const std::string& program, const std::vector<std::string>& args, const std::string& workingDir) {
    const std::string path = find_program(program);
    if (path.empty()) return ENOENT;
    std::vector<char*> argv = argument_vector(program, args);
    int report[2];
    // The write end closes by itself on a successful exec, so the reader sees end of file for
    // success and an errno value for failure.
    if (::pipe2(report, O_CLOEXEC) != 0) return errno;
    sigset_t defaults;
    default_signals(&defaults);
    // Only async-signal-safe calls between fork and exec: the middle process exits at once, so the
    // program is handed to init and nobody has to wait for it.
    const pid_t middle = ::fork();
    if (middle == 0) {
        const pid_t program = ::fork();
        if (program == 0) {
            sigset_t none;
            sigemptyset(&none);
            ::sigprocmask(SIG_SETMASK, &none, nullptr);
            for (int s = 1; s < NSIG; ++s)
                if (sigismember(&defaults, s)) ::signal(s, SIG_DFL);
            ::syscall(SYS_close_range, 3u, ~0u, 4u /* CLOSE_RANGE_CLOEXEC */);
            int error = 0;
            // A failed chdir skips the exec, and its errno is the one reported.
            if (workingDir.empty() || ::chdir(workingDir.c_str()) == 0) ::execve(path.c_str(), argv.data(), environ);
            error = errno;
            (void)!::write(report[1], &error, sizeof error);
            ::_exit(127);
        }
        ::_exit(program < 0 ? 1 : 0);
    }
    ::close(report[1]);
    if (middle < 0) {
        const int error = errno;
        ::close(report[0]);
        return error;
    }
    int status = 0;
    // Collects the middle process, which exits right after its fork, so this wait does not last as
    // long as the program.
    while (::waitpid(middle, &status, 0) < 0 && errno == EINTR) {}
    int error = 0;
    ssize_t n;
    while ((n = ::read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {}
    ::close(report[0]);
    // A complete int means chdir or exec failed. With nothing received, the middle process's exit
    // status tells whether its own fork worked; if not, the result is ECHILD.
    if (n == static_cast<ssize_t>(sizeof error)) return error;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : ECHILD;
}

}  // namespace qx::support

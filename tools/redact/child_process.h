// A child program of a run (ffmpeg steps, the sample encoder), started by Varnel's
// child_process_ct with an argument vector, optionally with a pipe on its standard input.
// Used by one thread at a time.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <qx/support/process.h>

#include <platform/unique_fd.h>

namespace qx_redact {

struct ChildExit {
    bool started = false;
    int status = -1;       // exit code, or 128 + the signal that ended it
    bool stopped = false;  // ended by us because `should_stop` said so
    bool ok() const { return started && !stopped && status == 0; }
    std::string describe() const;  // "exit code 1", "stopped"
};

class ChildProcess {
public:
    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts argv[0] (looked up on PATH when it has no '/'). With `pipe_stdin`, the child reads
    // what write_stdin() sends. False with a reason.
    bool start(const std::vector<std::string>& argv, bool pipe_stdin, std::string* error);

    // Writes all of `data` to the child's input; false when the child stopped reading (never a
    // SIGPIPE).
    bool write_stdin(const void* data, size_t size);
    // Closes the child's input, which tells it that the data ended.
    void close_stdin();

    // Closes the input and waits for the child. `should_stop` is asked every few milliseconds;
    // when it says true the child is ended (SIGTERM, then SIGKILL after a second).
    ChildExit wait(const std::function<bool()>& should_stop = {});

    bool running();
    // Sends `sig` to the running child; 0, or -1 when there is none.
    int signal_child(int sig);

private:
    qx::support::child_process_ct m_child;
    qx::platform::unique_fd_ct m_stdin;
    bool m_started = false;
};

// The ffmpeg program by the suite's one rule (beside our own executable, else $QX_FFMPEG, else
// "ffmpeg" from PATH); false with a reason when QX_FFMPEG names no executable file.
bool find_ffmpeg(std::string* program, std::string* error);

}  // namespace qx_redact

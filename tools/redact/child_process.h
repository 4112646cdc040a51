// A child program started with an argument vector (never through a shell), optionally with a
// pipe on its standard input. Ending or destroying the object ends and reaps the child.
// Used by one thread at a time.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace qx_redact {

struct ChildExit {
    bool started = false;
    int exit_code = -1;  // when it exited normally
    int signal = 0;      // when a signal ended it
    bool stopped = false;  // ended by us because `should_stop` said so
    bool ok() const { return started && signal == 0 && exit_code == 0 && !stopped; }
    std::string describe() const;  // "exit code 1", "killed by signal 9", ...
};

class ChildProcess {
public:
    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&& other) noexcept;

    // Starts argv[0] (looked up on PATH when it has no '/'). With `pipe_stdin`, the child reads
    // what write_stdin() sends; otherwise its standard input is /dev/null. False with a reason.
    bool start(const std::vector<std::string>& argv, bool pipe_stdin, std::string* error);

    // Writes all of `data` to the child's input; false when the child stopped reading.
    bool write_stdin(const void* data, size_t size);
    // Closes the child's input, which tells it that the data ended.
    void close_stdin();

    // Waits for the child. `should_stop` is asked every few milliseconds; when it says true the
    // child gets SIGTERM (and SIGKILL if it does not end within a second).
    ChildExit wait(const std::function<bool()>& should_stop = {});

    bool running() const { return m_pid > 0; }

private:
    void terminate();

    int m_pid = -1;
    int m_stdin = -1;
};

// The ffmpeg program: beside our own executable, else $QX_FFMPEG, else "ffmpeg" from PATH.
std::string find_ffmpeg();

}  // namespace qx_redact

// Captures of the two Log outputs: the debug channel (through its callback) and standard output
// (through a pipe put in place of descriptor 1).
#pragma once

#include <mutex>
#include <string>
#include <vector>

namespace qx_test {

// Collects every text sent to the debug channel while it lives.
class debug_capture_ct {
public:
    debug_capture_ct();
    ~debug_capture_ct();
    std::vector<std::string> texts() const;
    std::string joined() const;

private:
    static void receive(void* self, const char* text);
    mutable std::mutex m_lock;  // guards m_texts (the callback may run on any thread)
    std::vector<std::string> m_texts;
};

// Puts a pipe on standard output (or another descriptor) while it lives; finish() restores it and
// returns what came. Meant for small outputs (the pipe holds at least 64 KiB).
class stdout_capture_ct {
public:
    explicit stdout_capture_ct(int fd = 1);
    ~stdout_capture_ct();
    std::string finish();

private:
    int m_fd;
    int m_saved = -1;
    int m_read = -1;
};

// Whole content of a file, empty when it cannot be read.
std::string read_file(const std::string& path);

// Sends the user log to `path` (relative: in the test's working folder) while it lives, so that a
// test reads the log lines of the calls it made.
class user_log_ct {
public:
    explicit user_log_ct(std::string path);
    ~user_log_ct();
    std::string text() const { return read_file(m_path); }

private:
    std::string m_path;
};

}  // namespace qx_test

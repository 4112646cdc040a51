/*
 * Lets tests see log output by redirecting process-wide targets for an object's lifetime: the
 * debug callback, a descriptor or the user log. Constructors install the redirection and
 * destructors end it. The callback and the user log are reset to null, not to an earlier value, so
 * captures of the same kind must not overlap.
 */
#include "log_capture.h"

#include <qx/support/debug_channel.h>
#include <qx/support/text_convert.h>
#include <qx/support/trace.h>

#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <unistd.h>
#include <utility>

namespace qx_test {

debug_capture_ct::debug_capture_ct() { QXL_SetDebugOutputCallback(&debug_capture_ct::receive, this); }

debug_capture_ct::~debug_capture_ct() { QXL_SetDebugOutputCallback(nullptr, nullptr); }

void debug_capture_ct::receive(void* self, const char* text) {
    auto* capture = static_cast<debug_capture_ct*>(self);
    std::lock_guard<std::mutex> hold(capture->m_lock);
    capture->m_texts.emplace_back(text);
}

std::vector<std::string> debug_capture_ct::texts() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_texts;
}

std::string debug_capture_ct::joined() const {
    std::string all;
    for (const auto& t : texts()) all += t;
    return all;
}

stdout_capture_ct::stdout_capture_ct(int fd) : m_fd(fd) {
    // Text buffered before the capture must go to the old target, not into the pipe.
    std::fflush(stdout);
    std::fflush(stderr);
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return;
    m_saved = ::dup(m_fd);
    ::dup2(fds[1], m_fd);
    ::close(fds[1]);
    m_read = fds[0];
}

std::string stdout_capture_ct::finish() {
    // Covers a failed pipe2() and makes the destructor's call harmless after an explicit finish().
    if (m_saved < 0) return {};
    // Buffered text must enter the pipe before the descriptor is restored. Restoring also closes
    // this process's last write end, without which the read loop would never meet end of file.
    std::fflush(stdout);
    std::fflush(stderr);
    ::dup2(m_saved, m_fd);
    ::close(m_saved);
    m_saved = -1;
    std::string out;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(m_read, buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<std::size_t>(n));
    ::close(m_read);
    m_read = -1;
    return out;
}

stdout_capture_ct::~stdout_capture_ct() { finish(); }

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

user_log_ct::user_log_ct(std::string path) : m_path(std::move(path)) {
    QXL_SetUserLog(qx::support::to_wide(m_path.c_str()).c_str());
}

user_log_ct::~user_log_ct() { QXL_SetUserLog(nullptr); }

}  // namespace qx_test

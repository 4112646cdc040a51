// A file descriptor with one owner, and opening a file into one.
#pragma once

#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <utility>

namespace qx::platform {

// Closes its descriptor when it goes. Used by one thread at a time; no lock inside.
class unique_fd_ct {
public:
    unique_fd_ct() = default;
    explicit unique_fd_ct(int fd) noexcept : m_fd(fd) {}
    ~unique_fd_ct() { reset(); }
    unique_fd_ct(unique_fd_ct&& other) noexcept : m_fd(other.release()) {}
    unique_fd_ct& operator=(unique_fd_ct&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }
    unique_fd_ct(const unique_fd_ct&) = delete;
    unique_fd_ct& operator=(const unique_fd_ct&) = delete;

    int get() const noexcept { return m_fd; }
    bool valid() const noexcept { return m_fd >= 0; }
    explicit operator bool() const noexcept { return valid(); }

    // Hands the descriptor over; this owner is left empty.
    int release() noexcept { return std::exchange(m_fd, -1); }
    void reset(int fd = -1) noexcept {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = fd;
    }

private:
    int m_fd = -1;
};

// Opens `path` close-on-exec (the flag is added to `flags`); an empty owner with errno set on failure.
inline unique_fd_ct open_fd(const char* path, int flags, mode_t mode = 0) noexcept {
    return unique_fd_ct(::open(path, flags | O_CLOEXEC, mode));
}

}  // namespace qx::platform

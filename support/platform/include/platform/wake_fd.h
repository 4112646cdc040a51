// Descriptors a thread waits on: an event it can be woken by, and the wait on several at once.
#pragma once

#include "unique_fd.h"

#include <cerrno>
#include <cstdint>
#include <initializer_list>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace qx::platform {

// Becomes readable once signalled, until drained. signal() from any thread; the owner drains.
class wake_fd_ct {
public:
    wake_fd_ct() noexcept : m_fd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

    bool valid() const noexcept { return m_fd.valid(); }
    int fd() const noexcept { return m_fd.get(); }
    void signal() noexcept {
        const std::uint64_t one = 1;
        (void)!::write(m_fd.get(), &one, sizeof one);
    }
    void drain() noexcept {
        std::uint64_t count;
        (void)!::read(m_fd.get(), &count, sizeof count);
    }

private:
    unique_fd_ct m_fd;
};

// Waits, with no time limit and through interruptions, until one of `fds` is readable or hung up:
// the index of the first such descriptor, or -1 with errno set.
inline int wait_readable(std::initializer_list<int> fds) noexcept {
    pollfd set[8];
    nfds_t count = 0;
    for (const int fd : fds) {
        if (count == sizeof set / sizeof set[0]) {
            errno = EINVAL;
            return -1;
        }
        set[count++] = {fd, POLLIN, 0};
    }
    for (;;) {
        if (::poll(set, count, -1) < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        for (nfds_t i = 0; i < count; ++i)
            if (set[i].revents) return static_cast<int>(i);
    }
}

}  // namespace qx::platform

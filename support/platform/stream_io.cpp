/*
 * Moves blocks of bytes over descriptors of different kinds behind one set of calls. Writing
 * starts with send() and changes to write() for the rest of the block once the descriptor proves
 * not to be a socket; whole-block reading is passed on to the platform's read_all.
 */
#include "stream_io.h"

#include <platform/fd_io.h>

#include <cerrno>
#include <csignal>
#include <ctime>
#include <sys/socket.h>
#include <unistd.h>

namespace qx::support {
namespace {

// A write to a pipe or FIFO whose reader has gone raises SIGPIPE unless the signal is blocked;
// the one this write caused is taken back before the mask is restored.
ssize_t write_without_sigpipe(int fd, const void* data, std::size_t size) {
    sigset_t pipeOnly, previous, pending;
    sigemptyset(&pipeOnly);
    sigaddset(&pipeOnly, SIGPIPE);
    sigpending(&pending);
    // A SIGPIPE that was pending before the write belongs to someone else and must not be consumed
    // below.
    const bool alreadyPending = sigismember(&pending, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeOnly, &previous);
    const ssize_t written = ::write(fd, data, size);
    const int error = errno;
    if (written < 0 && error == EPIPE && !alreadyPending) {
        // The zero timeout keeps this from blocking when no signal is queued, for example because
        // SIGPIPE is ignored.
        const timespec none {0, 0};
        while (sigtimedwait(&pipeOnly, nullptr, &none) < 0 && errno == EINTR) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    // The calls since the write may have changed errno, which the caller reads next.
    errno = error;
    return written;
}

}  // namespace

io_result_st io_writeAll(int fd, const void* data, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    std::size_t done = 0;
    bool socket = true;
    while (done < size) {
        ssize_t sent = socket ? ::send(fd, bytes + done, size - done, MSG_NOSIGNAL) : -1;
        if (socket && sent < 0 && errno == ENOTSOCK) socket = false;
        if (!socket) sent = write_without_sigpipe(fd, bytes + done, size - done);
        if (sent < 0) {
            if (errno == EINTR) continue;
            // done tells how far the block got: if 4 of 10 bytes went out before the failure, it
            // is 4.
            return {done, errno};
        }
        // Without this, a result of zero would make no progress and repeat the loop forever.
        if (sent == 0) return {done, EIO};
        done += static_cast<std::size_t>(sent);
    }
    return {done, 0};
}

io_result_st io_readAll(int fd, void* data, std::size_t size) {
    const qx::platform::transfer_st read = qx::platform::read_all(fd, data, size);
    return {read.done, read.error};
}

long io_readSome(int fd, void* data, std::size_t size) {
    for (;;) {
        const ssize_t got = ::read(fd, data, size);
        if (got >= 0) return got;
        if (errno != EINTR) return -errno;
    }
}

void io_close(int fd) {
    if (fd >= 0) ::close(fd);
}

void io_shutdown(int fd) { ::shutdown(fd, SHUT_RDWR); }

}  // namespace qx::support

// Whole transfers on a descriptor, resumed after interruptions and short counts.
#pragma once

#include <cerrno>
#include <cstddef>
#include <unistd.h>

namespace qx::platform {

struct transfer_st {
    std::size_t done;  // bytes moved
    int error;         // 0, or the errno that ended the transfer (EIO for a write that moved nothing)
};

// Reads until `size` bytes arrived or the input ended: an end before `size` is error 0 with a short
// `done`, so the caller tells a cut file from a failed read.
inline transfer_st read_all(int fd, void* data, std::size_t size) noexcept {
    auto* bytes = static_cast<unsigned char*>(data);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got = ::read(fd, bytes + done, size - done);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return {done, errno};
        if (got == 0) break;
        done += static_cast<std::size_t>(got);
    }
    return {done, 0};
}

// Writes all `size` bytes. A pipe whose reader has gone raises SIGPIPE as a plain write does.
inline transfer_st write_all(int fd, const void* data, std::size_t size) noexcept {
    const auto* bytes = static_cast<const unsigned char*>(data);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t sent = ::write(fd, bytes + done, size - done);
        if (sent < 0 && errno == EINTR) continue;
        if (sent < 0) return {done, errno};
        if (sent == 0) return {done, EIO};
        done += static_cast<std::size_t>(sent);
    }
    return {done, 0};
}

}  // namespace qx::platform

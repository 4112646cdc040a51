// Whole-block transfers on any descriptor (socket, pipe, file), blocking, with short transfers and
// interruptions resumed. No write raises SIGPIPE: a vanished reader is an EPIPE result.
#pragma once

#include <cstddef>

namespace qx::support {

struct io_result_st {
    std::size_t done;  // bytes moved before the transfer ended
    int error;         // 0 when all were moved; EPIPE when a reader ended first; else the errno
};

// Writes all `size` bytes.
io_result_st io_writeAll(int fd, const void* data, std::size_t size);
// Reads until `size` bytes arrived; a closed peer or the end of a file ends it early with
// error 0 and a short `done`.
io_result_st io_readAll(int fd, void* data, std::size_t size);
// One receive of at most `size` bytes, resumed after interruptions: the count (0: the peer closed),
// or -errno.
long io_readSome(int fd, void* data, std::size_t size);
// Closes a descriptor of ours (nothing for -1).
void io_close(int fd);
// Ends both directions of a socket's connection; the descriptor stays open. Nothing for others.
void io_shutdown(int fd);

}  // namespace qx::support

// Named pipes as AF_UNIX stream sockets in the ipc dir. Plain descriptor functions; the owning
// classes close what they get. Every descriptor is close-on-exec and no call raises SIGPIPE.
#pragma once

#include <cstddef>
#include <string>
#include <sys/types.h>

namespace qx::support {

// Binds and listens on `path` with file mode `mode`. A live server of that name refuses the
// second one (EADDRINUSE); a socket nobody listens on any more is removed first; a path that is not
// a socket is left alone (EEXIST). 0 and the descriptor, or the errno.
int np_listen(const std::string& path, mode_t mode, int& listenFd);

// Stops serving: closes the listening socket and removes it from the ipc dir.
void np_close(int listenFd, const std::string& path);

// Waits up to timeoutMs (-1: no limit) for a client of our own user and, when expectedPid > 0, of
// that process; other clients are closed and waiting goes on. Returns early with ECANCELED when
// `cancelFd` (>= 0) becomes readable. 0 and the connection, ETIMEDOUT, ECANCELED or the errno.
int np_accept(int listenFd, int timeoutMs, pid_t expectedPid, int cancelFd, int& connectionFd);

// Connects to the server of `path`, trying again every 100 ms while it is absent or busy, until
// timeoutMs has passed (0: one try). A server of another user is refused (EACCES). 0 and the
// connection, or the errno of the last try.
int np_connect(const std::string& path, int timeoutMs, int& connectionFd);

// Sends all bytes, waiting up to timeoutMs (-1: no limit) for the peer to make room. 0, ETIMEDOUT,
// or the errno (EPIPE / ECONNRESET: the peer has gone).
int np_writeAll(int fd, const void* data, std::size_t size, int timeoutMs = -1);
// Receives exactly `size` bytes (blocking). 0, EPIPE when the peer closed first, or the errno.
int np_readAll(int fd, void* data, std::size_t size);
// Returns when the peer has read every byte sent (the unsent count is 0), or after timeoutMs (-1:
// no limit) with ETIMEDOUT. 0 or the errno.
int np_flush(int fd, int timeoutMs = -1);
// Bytes ready to read without blocking (0 or more), or -EPIPE when the peer has closed and
// nothing is left, or -errno.
int np_available(int fd);
// Asks for a send buffer of `bytes` (one frame, so a writer can hand over a frame at once). 0 or
// the errno.
int np_setSendBuffer(int fd, int bytes);

}  // namespace qx::support

/*
 * Carries byte streams between processes over Unix stream sockets bound to a path. A server calls
 * np_listen(), np_accept() and at the end np_close(); a client calls np_connect(). Both sides
 * check that the peer runs as our user before they hand out a connection, which then moves data
 * through np_writeAll() and np_readAll(). Results are 0 or an errno, except that np_available()
 * gives a byte count or a negative errno. No state is kept between calls beyond the descriptors
 * and the socket file, and the caller owns the connections.
 */
#include "named_pipe.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <linux/sockios.h>
#include <poll.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace qx::support {
namespace {

using clock_type = std::chrono::steady_clock;

constexpr int kBacklog = 4;
constexpr auto kConnectRetryPause = std::chrono::milliseconds(100);

bool make_address(const std::string& path, sockaddr_un& address) {
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    // A path that fills sun_path is refused too, because the terminator has to fit: with 108 bytes
    // the longest path is 107.
    if (path.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

int new_socket() { return ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0); }

// 0 and a (blocking) connection, or the errno of one attempt; EAGAIN when the server's queue is
// full (a blocking connect would wait for room without limit).
int connect_once(const sockaddr_un& address, int& fd) {
    fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return errno;
    int rc;
    do rc = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    while (rc != 0 && errno == EINTR);
    // Only the connect had to be non-blocking; np_readAll() relies on a blocking descriptor to
    // wait for data.
    if (rc == 0 && ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) == 0) return 0;
    const int error = errno;
    ::close(fd);
    fd = -1;
    return error;
}

// The process at the other end runs as our user (and, when expectedPid > 0, is that process).
bool peer_is_ours(int fd, pid_t expectedPid) {
    ucred peer {};
    socklen_t length = sizeof peer;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0) return false;
    return peer.uid == ::geteuid() && (expectedPid <= 0 || peer.pid == expectedPid);
}

// A negative timeout gives the present moment. np_accept(), np_writeAll() and np_flush() test for
// it themselves and wait without limit; np_connect() does not, so there it means a single attempt,
// as 0 does.
clock_type::time_point deadline_after(int timeoutMs) {
    return clock_type::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
}

int remaining_ms(clock_type::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock_type::now()).count();
    // Never negative, since poll takes a negative time as no limit.
    return left > 0 ? static_cast<int>(left) : 0;
}

}  // namespace

int np_listen(const std::string& path, mode_t mode, int& listenFd) {
    listenFd = -1;
    sockaddr_un address;
    if (!make_address(path, address)) return ENAMETOOLONG;
    // The second round is for the bind after a leftover socket file has been removed; a name taken
    // by another server in between ends in EADDRINUSE.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int fd = new_socket();
        if (fd < 0) return errno;
        if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
            ::chmod(path.c_str(), mode);  // inside our private folder; the mode is for a shared one
            if (::listen(fd, kBacklog) != 0) {
                const int error = errno;
                ::close(fd);
                ::unlink(path.c_str());
                return error;
            }
            listenFd = fd;
            return 0;
        }
        const int error = errno;
        ::close(fd);
        if (error != EADDRINUSE) return error;
        struct stat st {};
        if (::lstat(path.c_str(), &st) == 0 && !S_ISSOCK(st.st_mode)) return EEXIST;
        int probe = -1;
        // A stale socket file refuses the connection, while a live server accepts it or has a full
        // queue, which shows as EAGAIN.
        const int probed = connect_once(address, probe);
        if (probe >= 0) ::close(probe);
        if (probed == 0 || probed == EAGAIN) return EADDRINUSE;  // someone serves this name
        ::unlink(path.c_str());                                  // a leftover of a server gone
    }
    return EADDRINUSE;
}

void np_close(int listenFd, const std::string& path) {
    // Without a listener the path may belong to another server, so its file is left alone.
    if (listenFd < 0) return;
    ::close(listenFd);
    ::unlink(path.c_str());
}

int np_accept(int listenFd, int timeoutMs, pid_t expectedPid, int cancelFd, int& connectionFd) {
    connectionFd = -1;
    const auto deadline = deadline_after(timeoutMs);
    for (;;) {
        pollfd fds[2] = {{listenFd, POLLIN, 0}, {cancelFd, POLLIN, 0}};
        // Worked out anew in each round, so interruptions and rejected clients do not extend the
        // limit.
        const int wait = timeoutMs < 0 ? -1 : remaining_ms(deadline);
        const int ready = ::poll(fds, cancelFd >= 0 ? 2 : 1, wait);
        if (ready < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (ready == 0) return ETIMEDOUT;
        // Looked at before the listener, so a cancel wins when a client arrives at the same
        // moment.
        if (cancelFd >= 0 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) return ECANCELED;
        if (!(fds[0].revents & POLLIN)) continue;
        const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED || errno == EAGAIN) continue;
            return errno;
        }
        if (peer_is_ours(fd, expectedPid)) {
            connectionFd = fd;
            return 0;
        }
        ::close(fd);  // not the client we wait for
    }
}

int np_connect(const std::string& path, int timeoutMs, int& connectionFd) {
    connectionFd = -1;
    sockaddr_un address;
    if (!make_address(path, address)) return ENAMETOOLONG;
    const auto deadline = deadline_after(timeoutMs);
    for (;;) {
        int fd = -1;
        const int rc = connect_once(address, fd);
        if (rc == 0) {
            if (!peer_is_ours(fd, 0)) {
                ::close(fd);  // someone else holds the name: never talk to an impostor
                return EACCES;
            }
            connectionFd = fd;
            return 0;
        }
        // These three can pass once the server starts or takes a client from its queue; another
        // error is returned at once.
        const bool absentOrBusy = rc == ENOENT || rc == ECONNREFUSED || rc == EAGAIN;
        if (!absentOrBusy || clock_type::now() >= deadline) return rc;
        // The last pause is cut to what is left: with 30 ms to go it sleeps 30 ms, not 100, and
        // tries once more.
        std::this_thread::sleep_for(std::min<clock_type::duration>(kConnectRetryPause, deadline - clock_type::now()));
    }
}

int np_writeAll(int fd, const void* data, std::size_t size, int timeoutMs) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    const auto deadline = deadline_after(timeoutMs);
    while (size > 0) {
        // MSG_NOSIGNAL turns a closed peer into EPIPE instead of a SIGPIPE, which by default ends
        // the process. MSG_DONTWAIT keeps a blocking descriptor from waiting here, so that the
        // poll below can apply the deadline.
        const ssize_t sent = ::send(fd, bytes, size, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent < 0) {
            if (errno == EINTR) continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK) return errno;
            // A peer that stopped reading must not hold us past the deadline.
            pollfd p {fd, POLLOUT, 0};
            const int ready = ::poll(&p, 1, timeoutMs < 0 ? -1 : remaining_ms(deadline));
            if (ready < 0 && errno != EINTR) return errno;
            if (ready == 0) return ETIMEDOUT;
            continue;
        }
        // send may take only part, so the rest goes in the next round; after an error the peer may
        // hold part of the data.
        bytes += sent;
        size -= static_cast<std::size_t>(sent);
    }
    return 0;
}

int np_readAll(int fd, void* data, std::size_t size) {
    auto* bytes = static_cast<unsigned char*>(data);
    while (size > 0) {
        const ssize_t got = ::recv(fd, bytes, size, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        // The stream ended before size bytes came; how many did arrive is not reported.
        if (got == 0) return EPIPE;
        bytes += got;
        size -= static_cast<std::size_t>(got);
    }
    return 0;
}

int np_flush(int fd, int timeoutMs) {
    // The reader usually takes a frame within microseconds of the last send: spin briefly, then
    // back off to short sleeps so that a slow reader costs no processor time.
    constexpr int kSpins = 64;
    constexpr auto kLongestPause = std::chrono::microseconds(50);
    auto pause = std::chrono::microseconds(20);
    const auto deadline = deadline_after(timeoutMs);
    for (int round = 0;; ++round) {
        int unsent = 0;
        if (::ioctl(fd, SIOCOUTQ, &unsent) != 0) return errno;
        if (unsent <= 0) return 0;
        if (timeoutMs >= 0 && clock_type::now() >= deadline) return ETIMEDOUT;
        if (round < kSpins) {
            sched_yield();
            continue;
        }
        // With no events asked for, poll reports just hang-ups and errors, so a peer that left
        // ends the wait before the deadline.
        pollfd p {fd, 0, 0};
        if (::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR))) return EPIPE;
        std::this_thread::sleep_for(pause);
        if (pause < kLongestPause) pause *= 2;
    }
}

int np_available(int fd) {
    int count = 0;
    if (::ioctl(fd, FIONREAD, &count) != 0) return -errno;
    if (count > 0) return count;
    unsigned char byte;
    // A count of 0 means either nothing yet or the end of the stream; the peek tells them apart
    // without taking a byte. A byte that arrives in between stays for the next call, and this one
    // returns 0.
    const ssize_t got = ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    if (got == 0) return -EPIPE;
    if (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return -errno;
    return 0;
}

int np_setSendBuffer(int fd, int bytes) {
    // The kernel doubles the value and caps it at wmem_max; a privileged caller may pass the cap.
    if (::setsockopt(fd, SOL_SOCKET, SO_SNDBUFFORCE, &bytes, sizeof bytes) == 0) return 0;
    return ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &bytes, sizeof bytes) == 0 ? 0 : errno;
}

}  // namespace qx::support

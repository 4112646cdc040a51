/*
 * Wraps the socket calls for TCP as free functions on plain descriptors and turns their failures
 * into Winsock codes, except when accepting, which answers with errno values. A client resolves an
 * address, makes a socket of the family that came back and connects; a server resolves, makes a
 * socket, binds and listens, then waits for readability and accepts in turn. Nothing is remembered
 * between calls, so the caller keeps each descriptor until it hands it to tcp_close.
 */
#include "tcp.h"

#include "socket_errors.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <thread>
#include <unistd.h>

namespace qx::support {
namespace {

// When descriptors run out, a pending connection stays queued; waiting a little lets others close.
constexpr auto kOutOfDescriptorsPause = std::chrono::milliseconds(100);

// Linux accept also passes on network errors already pending on the new connection. They concern
// that one peer, so the listening socket stays usable and the caller may simply wait again.
bool is_transient_accept_error(int error) {
    switch (error) {
    case EINTR: case EAGAIN: case ECONNABORTED: case EPROTO: case ENETDOWN: case ENOPROTOOPT:
    case EHOSTDOWN: case ENONET: case EHOSTUNREACH: case EOPNOTSUPP: case ENETUNREACH:
        return true;
    default:
        return false;
    }
}

// Records go out as a header and then their pixels; waiting to merge small sends would hold every
// small record back by the peer's delayed acknowledgement.
void send_at_once(int fd) {
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

}  // namespace

int tcp_resolve(const char* host, std::uint16_t port, bool passive, tcp_address_st& out) {
    addrinfo hints {};
    // A colon occurs in IPv6 literals but not in host names or dotted addresses: "::1" asks for
    // AF_INET6, "localhost" for AF_INET.
    hints.ai_family = (host && std::strchr(host, ':')) ? AF_INET6 : AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    if (passive) hints.ai_flags = AI_PASSIVE;
    char service[8];
    std::snprintf(service, sizeof service, "%u", static_cast<unsigned>(port));
    addrinfo* found = nullptr;
    // A passive lookup without a host would give the wildcard address; the default is loopback.
    const char* node = (passive && !host) ? "127.0.0.1" : host;
    const int rc = ::getaddrinfo(node, service, &hints, &found);
    // errno goes along because getaddrinfo leaves the real cause there when it returns EAI_SYSTEM.
    if (rc != 0) return wsa_fromResolver(rc, errno);
    std::memcpy(&out.storage, found->ai_addr, found->ai_addrlen);
    out.length = found->ai_addrlen;
    out.family = found->ai_family;
    ::freeaddrinfo(found);
    return 0;
}

int tcp_newSocket(int family, int& fd) {
    // On failure fd is left at -1, which tcp_close ignores.
    fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    return fd < 0 ? wsa_fromErrno(errno) : 0;
}

int tcp_connect(int fd, const tcp_address_st& address) {
    send_at_once(fd);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address.storage), address.length) == 0) return 0;
    if (errno != EINTR) return wsa_fromErrno(errno);
    // An interrupted connect goes on in the background: wait for its outcome.
    pollfd p {fd, POLLOUT, 0};
    while (::poll(&p, 1, -1) < 0)
        if (errno != EINTR) return wsa_fromErrno(errno);
    // poll reports the end of the attempt whether it succeeded or not; SO_ERROR tells which, with
    // 0 for connected.
    int error = 0;
    socklen_t length = sizeof error;
    ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length);
    return error ? wsa_fromErrno(error) : 0;
}

int tcp_bind(int fd, const tcp_address_st& address) {
    // Without this, old connections in TIME_WAIT would make bind fail with EADDRINUSE after a
    // restart.
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address.storage), address.length) != 0)
        return wsa_fromErrno(errno);
    return 0;
}

int tcp_listen(int fd) {
    // Non-blocking, so that a connection that vanished between the wait and the accept never
    // blocks the accepting thread.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) return wsa_fromErrno(errno);
    return ::listen(fd, SOMAXCONN) == 0 ? 0 : wsa_fromErrno(errno);
}

// After a bind to port 0 this yields the port the kernel chose. On failure `port` is left
// untouched.
int tcp_boundPort(int fd, std::uint16_t& port) {
    sockaddr_storage bound {};
    socklen_t length = sizeof bound;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length) != 0) return wsa_fromErrno(errno);
    if (bound.ss_family == AF_INET && length == sizeof(sockaddr_in))
        port = ntohs(reinterpret_cast<const sockaddr_in&>(bound).sin_port);
    else if (bound.ss_family == AF_INET6 && length == sizeof(sockaddr_in6))
        port = ntohs(reinterpret_cast<const sockaddr_in6&>(bound).sin6_port);
    else
        return wsa_fromErrno(EAFNOSUPPORT);
    return 0;
}

int tcp_waitReadable(int fd, int timeoutMs) {
    // A fixed deadline keeps signals from stretching the wait: of 500 ms, an interruption after
    // 200 leaves 300 for the next poll.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    for (;;) {
        int wait = -1;
        if (timeoutMs >= 0) {
            // Rounded up, as rounding down would end the wait up to a millisecond early.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            wait = left.count() > 0 ? static_cast<int>(left.count()) : 0;
        }
        pollfd p {fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, wait);
        // An error or hang-up on the descriptor also counts as ready; the caller's next call on it
        // meets the condition.
        if (ready >= 0) return ready > 0 ? 1 : 0;
        if (errno != EINTR) return -wsa_fromErrno(errno);
    }
}

int tcp_acceptOne(int listenFd, int& fd) {
    fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd >= 0) {
        send_at_once(fd);
        return 0;
    }
    const int error = errno;
    if (is_transient_accept_error(error)) return EAGAIN;
    // The untaken connection keeps the listening socket readable, so without the pause a
    // wait-and-accept loop would spin.
    if (error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM) {
        std::this_thread::sleep_for(kOutOfDescriptorsPause);
        return EAGAIN;
    }
    return error;
}

int tcp_shutdownSend(int fd) { return ::shutdown(fd, SHUT_WR) == 0 ? 0 : wsa_fromErrno(errno); }

void tcp_close(int fd) {
    if (fd >= 0) ::close(fd);
}

}  // namespace qx::support

// TCP stream sockets: plain descriptor functions under tcp_socket_ct and tcp_server_ct. Every
// descriptor is close-on-exec; failures are Winsock codes (socket_errors.h), positive here.
#pragma once

#include <cstdint>
#include <sys/socket.h>

namespace qx::support {

struct tcp_address_st {
    sockaddr_storage storage;
    socklen_t length;
    int family;
};

// The first address of `host` (a name or a numeric address; null with `passive`: the loopback
// address) and `port`: IPv4, or IPv6 for a host written as an IPv6 address. 0 or a Winsock code.
int tcp_resolve(const char* host, std::uint16_t port, bool passive, tcp_address_st& out);
// A new stream socket of that family. 0 or a Winsock code.
int tcp_newSocket(int family, int& fd);
// 0 or a Winsock code (10061: nothing listens there).
int tcp_connect(int fd, const tcp_address_st& address);
// Binds; a port left by a server that ended may be taken again at once. 0 or a Winsock code.
int tcp_bind(int fd, const tcp_address_st& address);
int tcp_listen(int fd);
// The port the socket is bound to. 0 or a Winsock code.
int tcp_boundPort(int fd, std::uint16_t& port);
// Waits until `fd` is readable: 1, 0 after timeoutMs (-1: no limit), or -(Winsock code).
int tcp_waitReadable(int fd, int timeoutMs);
// Takes one connection from a non-blocking listening socket. 0 and the connection; EAGAIN when
// there is none ready now (also after a connection that was aborted before it was taken, or a
// pause when descriptors ran out); or the errno of a failure that ends the server.
int tcp_acceptOne(int listenFd, int& fd);
// Ends the sending direction. 0 or a Winsock code.
int tcp_shutdownSend(int fd);
void tcp_close(int fd);

}  // namespace qx::support

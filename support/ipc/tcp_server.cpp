/*
 * Listens on a TCP port and hands accepted connections to tcp_socket_ct objects. listen() resolves
 * the address, then creates, binds and starts the socket, and returns 0 or a negated code;
 * accept() waits on it and returns 1 for a client, 0 for a timeout or a negative code. cleanup()
 * closes the socket and clears the port; it runs at the start of listen() and on destruction.
 */
#include <qx/support/tcp_socket.h>
#include <qx/support/trace.h>

#include "platform/socket_errors.h"
#include "platform/tcp.h"
#include "socket_log.h"

#include <cerrno>
#include <chrono>

using namespace qx::support;

namespace {

constexpr int kMicrosecondsPerMillisecond = 1000;
constexpr std::uint32_t kMillisecondsPerSecond = 1000;

}  // namespace

tcp_server_ct::tcp_server_ct() : m_socket(-1), m_port(0) {}

tcp_server_ct::~tcp_server_ct() { cleanup(); }

int tcp_server_ct::listen(std::uint16_t port) { return listen(port, nullptr); }

int tcp_server_ct::listen(std::uint16_t port, const char* bindAddress) {
    cleanup();
    tcp_address_st address {};
    if (const int rc = tcp_resolve(bindAddress, port, true, address); rc != 0) {
        QXL_TraceA(kSocketSource, 310, "tcp_server_ct.listen() getaddrinfo failed: %d\r\n", rc);
        return -rc;
    }
    int fd = -1;
    if (const int rc = tcp_newSocket(address.family, fd); rc != 0) {
        QXL_TraceA(kSocketSource, 324, "tcp_server_ct.listen() Error at socket(): %d\r\n", rc);
        return -rc;
    }
    if (const int rc = tcp_bind(fd, address); rc != 0) {
        QXL_TraceA(kSocketSource, 335, "tcp_server_ct.listen() bind() failed: %d", rc);
        // The socket is not in m_socket yet, so cleanup() would miss it and it is closed by hand;
        // once it is assigned below, cleanup() does this.
        tcp_close(fd);
        return -rc;
    }
    std::uint16_t bound = 0;
    // With port 0 the system picks a free port, so the real number is asked for and stored.
    if (const int rc = tcp_boundPort(fd, bound); rc != 0) {
        QXL_TraceA(kSocketSource, 350, "tcp_server_ct.listen() getsockname() failed: %d", rc);
        tcp_close(fd);
        return -rc;
    }
    m_socket = fd;
    m_port = bound;
    QXL_TraceA(nullptr, 357, "tcp_server_ct.listen(%d)\r\n", static_cast<int>(m_port));
    if (const int rc = tcp_listen(fd); rc != 0) {
        QXL_TraceA(kSocketSource, 363, "tcp_server_ct.listen() failed: %d\r\n", rc);
        cleanup();
        return -rc;
    }
    return 0;
}

int tcp_server_ct::accept(tcp_socket_ct& client, std::uint32_t timeoutMs) {
    if (m_socket < 0) return -wsa_fromErrno(ENOTSOCK);
    // A timeout of 0 means no limit, not an immediate return: wait then stays -1.
    const bool limited = timeoutMs != 0;
    // Fixed once, so a retry after EAGAIN uses up the remaining time and does not start the
    // timeout anew.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    if (limited) QXL_TraceA(nullptr, 383, "tcp_server_ct.accept() waiting to accept...\r\n");
    for (;;) {
        int wait = -1;
        if (limited) {
            // Rounded up, so 0.4 ms left still waits 1 ms; rounding down would give 0 and end the
            // wait early.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            wait = left.count() > 0 ? static_cast<int>(left.count()) : 0;
        }
        const int ready = tcp_waitReadable(m_socket, wait);
        if (ready < 0) {
            QXL_TraceA(kSocketSource, 388, "tcp_server_ct.accept() error(%d)\r\n", ready);
            return ready;
        }
        if (ready == 0) {
            // A timeout of 1500 prints as 1.500000 sec.: 1500 / 1000 is 1, and the remaining 500
            // times 1000 is 500000.
            QXL_TraceA(nullptr, 394, "tcp_server_ct.accept() timeout: %u.%06u sec.\r\n",
                       timeoutMs / kMillisecondsPerSecond,
                       (timeoutMs % kMillisecondsPerSecond) * kMicrosecondsPerMillisecond);
            return 0;
        }
        int fd = -1;
        const int rc = tcp_acceptOne(m_socket, fd);
        if (rc == 0) {
            QXL_TraceA(nullptr, 416, "tcp_server_ct.accept() success!\r\n");
            // The descriptor is handed to client; this object keeps no record of it and does not
            // close it in cleanup().
            client.accept(fd);
            return 1;
        }
        if (rc == EAGAIN) continue;  // the connection went away before it was taken: wait on
        const int code = -wsa_fromErrno(rc);
        QXL_TraceA(kSocketSource, 411, "tcp_server_ct.accept() failed: %d\r\n", code);
        // A failed accept closes the listener, so listen() must be called again before the next
        // accept(); a failed wait above leaves it open.
        cleanup();
        return code;
    }
}

void tcp_server_ct::cleanup() {
    tcp_close(m_socket);
    m_socket = -1;
    m_port = 0;
}

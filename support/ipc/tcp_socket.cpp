/*
 * Carries one TCP connection at a time, identified by m_socket, where a negative value means not
 * connected and makes every transfer refuse. The descriptor comes from connect(), which resolves a
 * name and dials, or from accept(), which adopts one that is already open. A transfer that fails
 * closes it through cleanup(), except on a buffer fault. Counts and 0 are returned as such, errors
 * as negative numbers.
 */
#include <qx/support/errors.h>
#include <qx/support/tcp_socket.h>
#include <qx/support/trace.h>

#include "platform/socket_errors.h"
#include "platform/stream_io.h"
#include "platform/tcp.h"
#include "socket_log.h"

#include <cerrno>
#include <cstring>

using namespace qx::support;

namespace {

constexpr int kSendFault = -180;
constexpr int kRecvFault = -208;
constexpr int kMillisecondsPerSecond = 1000;

}  // namespace

tcp_socket_ct::tcp_socket_ct() : m_host{}, m_port(0), m_socket(-1) {}

tcp_socket_ct::~tcp_socket_ct() { disconnect(); }

int tcp_socket_ct::connect(const char* host, std::uint16_t port) {
    cleanup();
    m_host[0] = '\0';
    m_port = port;
    // A name as long as the array is refused too, since its terminating null needs a place. By now
    // m_host is empty and m_port already holds the new port.
    if (!host || std::strlen(host) >= sizeof m_host) {
        QXL_TraceA(kSocketSource, 105, "tcp_socket_ct.connect(): host name refused (over %d characters)\r\n",
                   QX_TCP_HOST_CHARS - 1);
        return -wsa_fromErrno(host ? ENAMETOOLONG : EINVAL);
    }
    std::memcpy(m_host, host, std::strlen(host) + 1);
    tcp_address_st address {};
    const int resolved = tcp_resolve(m_host, port, false, address);
    QXL_TraceA(nullptr, 105, "tcp_socket_ct.connect(%s, %u)\r\n", m_host, static_cast<unsigned>(port));
    if (resolved != 0) {
        QXL_TraceA(kSocketSource, 109, "tcp_socket_ct.connect(): getaddrinfo() failed: %d\r\n", resolved);
        return -resolved;
    }
    int fd = -1;
    if (const int rc = tcp_newSocket(address.family, fd); rc != 0) {
        QXL_TraceA(kSocketSource, 123, "tcp_socket_ct.connect(): Error at socket(): %d\r\n", rc);
        return -rc;
    }
    if (tcp_connect(fd, address) != 0) {
        QXL_TraceA(kSocketSource, 133, "tcp_socket_ct.connect(%u): Unable to connect to server!\r\n",
                   static_cast<unsigned>(port));
        // The descriptor is still local here, so nothing else would close it. m_socket stays -1
        // and the caller gets a plain -1, not an error code.
        tcp_close(fd);
        return -1;
    }
    m_socket = fd;
    return 0;
}

void tcp_socket_ct::accept(int socket) {
    // Being handed the descriptor already held must not close it, or a dead one would be stored.
    // From here on the object owns the socket and closes it.
    if (socket != m_socket) cleanup();
    m_socket = socket;
}

void tcp_socket_ct::disconnect() {
    if (m_socket < 0) return;
    // Ending the sending side first tells the peer that no more data follows. A failure is only
    // logged, and the close still happens.
    if (const int rc = tcp_shutdownSend(m_socket); rc != 0)
        QXL_TraceA(kSocketSource, 155, "tcp_socket_ct.stop() shutdown failed: %d\r\n", rc);
    cleanup();
}

void tcp_socket_ct::cleanup() {
    tcp_close(m_socket);
    m_socket = -1;
}

int tcp_socket_ct::send(const void* buffer, int length) {
    if (m_socket < 0) return -wsa_fromErrno(ENOTCONN);
    if (length <= 0) return length == 0 ? 0 : -wsa_fromErrno(EINVAL);
    const io_result_st sent = io_writeAll(m_socket, buffer, static_cast<std::size_t>(length));
    if (sent.error == 0) return length;
    if (sent.error == EFAULT) {
        QXL_TraceA(kSocketSource, 181, "tcp_socket_ct.send() exception!\r\n");
        return kSendFault;
    }
    const int code = -wsa_fromErrno(sent.error);
    QXL_TraceA(kSocketSource, 174, "tcp_socket_ct.send() failed: %d\r\n", code);
    cleanup();
    // If 60 of 100 bytes went out before the error, the result is 60 although the socket is
    // already closed; the next call reports ENOTCONN.
    return sent.done > 0 ? static_cast<int>(sent.done) : code;
}

int tcp_socket_ct::recv(void* buffer, int length) {
    if (m_socket < 0) return -wsa_fromErrno(ENOTCONN);
    if (length <= 0) return length == 0 ? 0 : -wsa_fromErrno(EINVAL);
    const long got = io_readSome(m_socket, buffer, static_cast<std::size_t>(length));
    if (got > 0) return static_cast<int>(got);
    if (got == 0) {
        QXL_TraceA(kSocketSource, 196, "tcp_socket_ct.recv() connection closed\r\n");
        return 0;
    }
    const int error = static_cast<int>(-got);
    if (error == EFAULT) {
        QXL_TraceA(kSocketSource, 209, "tcp_socket_ct.recv() exception!\r\n");
        return kRecvFault;
    }
    QXL_TraceW(kSocketSource, 201, L"tcp_socket_ct.recv() failed: %ls\r\n", win_getErrorMsg(static_cast<std::uint32_t>(error)));
    cleanup();
    return -wsa_fromErrno(error);
}

int tcp_socket_ct::recv_timeout(void* buffer, int length, std::uint32_t seconds) {
    if (m_socket < 0) return -wsa_fromErrno(ENOTCONN);
    // The product needs 64 bits: 5,000,000 seconds are 5,000,000,000 ms, which is then capped at
    // INT32_MAX.
    const std::uint64_t ms = static_cast<std::uint64_t>(seconds) * kMillisecondsPerSecond;
    const int ready = tcp_waitReadable(m_socket, ms > INT32_MAX ? INT32_MAX : static_cast<int>(ms));
    return ready < 1 ? ready : recv(buffer, length);
}

int tcp_socket_ct::read(void* buffer, int length) {
    if (length <= 0) return length == 0 ? 0 : -wsa_fromErrno(EINVAL);
    auto* bytes = static_cast<unsigned char*>(buffer);
    // One recv() may deliver less than asked: for 10 bytes it may give 4, then 6. If the stream
    // ends or fails midway, recv()'s 0 or negative code is returned, not the count so far.
    for (int done = 0; done < length;) {
        const int got = recv(bytes + done, length - done);
        if (got <= 0) return got;
        done += got;
    }
    return length;
}

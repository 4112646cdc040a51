// Blocking TCP connections over IPv4 (and IPv6 for hosts and bind addresses written as IPv6
// addresses). Every failure is a negative Winsock code (-10054 connection reset, -10061 refused,
// -11001 host not found, ...), so no error can pass for a byte count; each step writes a line to
// the log files. No call raises SIGPIPE.
#pragma once

#include <qx/export.h>

#include <cstdint>

// Characters of the host buffer, the terminator included.
constexpr int QX_TCP_HOST_CHARS = 256;

// One connected stream, made by connect() or adopted from a server's accept. Owns its socket.
// Used by one thread at a time; no lock.
class QX_VARNEL_API tcp_socket_ct {
public:
    tcp_socket_ct();
    virtual ~tcp_socket_ct();
    tcp_socket_ct(const tcp_socket_ct&) = delete;
    tcp_socket_ct& operator=(const tcp_socket_ct&) = delete;

    // Connects to the first address of host:port. 0; -1 refused or failed; the negative code of
    // the name resolution or of the socket's creation; -10063 for a host over 255 characters
    // (refused, never cut). A connection held before is closed first.
    int connect(const char* host, std::uint16_t port);
    // Takes `socket` as this object's connection, closing the one it held.
    void accept(int socket);
    // Ends the sending direction, then closes.
    void disconnect();
    bool isConnected() const { return m_socket >= 0; }
    int getSocket() const { return m_socket; }

    // Sends all `length` bytes. `length`; after a failure the socket is closed and the result is
    // the count already sent when some bytes went, else the negative code; -180 for a buffer
    // the system cannot read.
    int send(const void* buffer, int length);
    // One receive: 1 or more bytes; 0 when the peer closed (the socket stays); a negative code
    // after which the socket is closed; -208 for a buffer the system cannot write.
    int recv(void* buffer, int length);
    // As recv after waiting up to `seconds` for data: 0 when none came in time.
    int recv_timeout(void* buffer, int length, std::uint32_t seconds);
    // Receives exactly `length` bytes: `length`; 0 or negative as recv when the stream ended
    // first; 0 for length 0.
    int read(void* buffer, int length);

private:
    void cleanup();

    char m_host[QX_TCP_HOST_CHARS];
    std::uint32_t m_port;
    int m_socket;
};

// A listening socket that hands accepted connections to tcp_socket_ct. Used by one thread at a
// time; no lock.
class QX_VARNEL_API tcp_server_ct {
public:
    tcp_server_ct();
    ~tcp_server_ct();
    tcp_server_ct(const tcp_server_ct&) = delete;
    tcp_server_ct& operator=(const tcp_server_ct&) = delete;

    // Listens on `port` (0: a free one) of the loopback address. 0 or a negative code.
    int listen(std::uint16_t port);
    // Listens on `port` of `bindAddress`: a numeric address or a host name; "0.0.0.0" or "::"
    // for all interfaces; null for the loopback address. 0 or a negative code.
    int listen(std::uint16_t port, const char* bindAddress);
    // Waits up to timeoutMs (0: no limit) and hands the connection to `client` (which closes
    // what it held). 1 accepted; 0 timed out; a negative wait code; or the negative code of an
    // accept failure, after which the server is closed. Connections aborted before they were
    // taken and a lack of descriptors are waited out, not failures.
    int accept(tcp_socket_ct& client, std::uint32_t timeoutMs);
    bool isListening() const { return m_socket >= 0; }
    std::uint16_t getPortNum() const { return m_port; }
    // Closes the listening socket; port 0.
    void cleanup();

private:
    int m_socket;
    std::uint16_t m_port;
};

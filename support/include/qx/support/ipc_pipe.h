// Named pipes ("\\.\pipe\name"): a stream socket in the ipc dir (see ipc.h), served by one process
// at a time and opened by clients of the same user only; both ends check the other's user. Blocks
// move unchanged, without a header of their own. System error codes in getLastError() are errno
// values. A pipe object is used by one thread at a time; no lock.
#pragma once

#include <qx/support/ipc.h>
#include <qx/support/ipc_transfer.h>

#include <cstdint>
#include <string>

// Result of read() on a pipe that is not open, and of write() on one that is not open or not
// writable.
constexpr int QX_PIPE_NOT_OPEN_READ = -847;
constexpr int QX_PIPE_NOT_WRITABLE = -854;

class QX_VARNEL_API ipc_pipe_ct : public ipc_security_ct {
public:
    ipc_pipe_ct();
    ~ipc_pipe_ct() override;

    // Serves `name` duplex (writable), see the form below. 1 or 0.
    int create(const wchar_t* name) override;
    // Serves `name`: openMode 1 inbound (this end reads), 2 outbound, 3 duplex; any other mode
    // gives 0 at once. outSize > 0 asks for a send buffer of that size. Fails (0, EADDRINUSE) when
    // a live server holds the name; a socket left by a server that ended is replaced. 1 or 0.
    int create(const wchar_t* name, std::uint32_t openMode, std::uint32_t pipeMode, int outSize, int inSize);
    // open(name, 1, 0).
    int open(const wchar_t* name) override;
    // Connects to the server of `name`, retrying every 100 ms while it is absent or busy, for up to
    // timeoutMs (0: one try). A server of another user is refused (EACCES). 1 or 0.
    int open(const wchar_t* name, int write, std::uint32_t timeoutMs);
    // Server: waits without limit for a client of our user (others are turned away). 1 when one is
    // connected (also when it was already), 0 without a pipe or on failure.
    int waitToConnect();
    // Server: ends the client's connection; the name stays served for the next client.
    void disconnect();
    void close() override;

    int isOpened() const;
    int isConnected() const { return connected; }
    // 1 while the connection is intact (data may be waiting), 0 when broken or not open.
    std::uint32_t peek();
    // 0 when all `count` bytes came, else (bytes read - count); QX_PIPE_NOT_OPEN_READ.
    int read(void* buffer, std::uint32_t count);
    // 0 when all bytes went, else (bytes written - count); QX_PIPE_NOT_WRITABLE.
    int write(const void* buffer, std::uint32_t count);
    // Waits until the other end has read everything written. Non-zero then; 0 when not open, not
    // writable or failed.
    int flush();
    // Stores "\\.\pipe\qx-name", or `name` itself when it begins with "\\.\pipe\". 1; 0 for a
    // null name or a path over 255 characters.
    int copyName(const wchar_t* name) override;

protected:
    int writable;   // 1 when this end may write
    int connected;  // 1 after a client connected (server) or a successful open (client)

private:
    int connection() const;
    int m_listener;      // server: the listening socket, -1 otherwise
    int m_sendBuffer;    // server: send buffer asked for each connection (0: the system's)
    std::string m_path;  // server: the socket's path, removed on close
};

// The server end of a named pipe ("\\.\pipe\name"): a stream socket in the ipc dir that one
// client of our own user connects to. Used by one thread at a time; no lock.
#pragma once

#include <qx/export.h>

#include <cstddef>
#include <string>
#include <sys/types.h>

class QX_VARNEL_API ipc_pipeServer_ct {
public:
    ipc_pipeServer_ct() = default;
    ~ipc_pipeServer_ct() { close(); }
    ipc_pipeServer_ct(const ipc_pipeServer_ct&) = delete;
    ipc_pipeServer_ct& operator=(const ipc_pipeServer_ct&) = delete;

    // Starts serving `name` with a send buffer of about `sendBufferBytes` (0: the system's). 0;
    // EADDRINUSE when a live server has the name; another errno (also of the ipc dir's check).
    int create(const wchar_t* name, int sendBufferBytes);
    // The socket's path, as a client names it; empty when not serving.
    const std::string& path() const { return m_path; }

    // Waits up to timeoutMs (-1: no limit) for the client: one of our user and, when
    // expectedPid > 0, that process (others are turned away). Returns ECANCELED as soon as
    // `cancelFd` (>= 0) becomes readable. 0, ETIMEDOUT, ECANCELED or an errno.
    int accept(int timeoutMs, pid_t expectedPid, int cancelFd = -1);
    bool isConnected() const { return m_connection >= 0; }

    // Sends the whole block, waiting up to timeoutMs (-1: no limit) for the client to take it. 0;
    // ETIMEDOUT; EPIPE or ECONNRESET when the client has gone; ENOTCONN.
    int write(const void* data, std::size_t size, int timeoutMs = -1);
    // Returns once the client has read everything sent, or ETIMEDOUT after timeoutMs (-1: no
    // limit). 0 or an errno.
    int flush(int timeoutMs = -1);
    // Bytes ready to read, or a negative errno (-EPIPE: the client has closed).
    int available();

    // Ends the connection (the client sees the end of its input); keeps serving the name.
    void disconnect();
    // Ends the connection and stops serving (the socket is removed).
    void close();

private:
    std::string m_path;
    int m_listener = -1;
    int m_connection = -1;
    int m_sendBuffer = 0;
};

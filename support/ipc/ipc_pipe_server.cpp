/*
 * Serves one pipe client at a time and returns errno values instead of keeping a last error.
 * create() opens the listener and accept() takes a client; without one, write() and flush() give
 * ENOTCONN, and available() gives it negated so that it cannot be taken for a count.
 */
#include <qx/support/ipc_pipe_server.h>

#include "platform/ipc_dir.h"
#include "platform/named_pipe.h"
#include "platform/stream_io.h"

#include <cerrno>

using namespace qx::support;

int ipc_pipeServer_ct::create(const wchar_t* name, int sendBufferBytes) {
    close();
    if (!name) return EINVAL;
    std::string path;
    mode_t cap = 0600;
    // The name is used as given; the prefix and "qx-" that ipc_pipe_ct::copyName() adds must
    // already be in it if such a client is to connect.
    if (const int rc = ipc_objectPath(name, true, path, &cap); rc != 0) return rc;
    if (const int rc = np_listen(path, cap, m_listener); rc != 0) return rc;
    m_path = path;
    m_sendBuffer = sendBufferBytes;
    return 0;
}

int ipc_pipeServer_ct::accept(int timeoutMs, pid_t expectedPid, int cancelFd) {
    if (m_listener < 0) return ENOTCONN;
    // The current client is dropped before the wait, so it is gone even if no new one arrives.
    disconnect();
    const int rc = np_accept(m_listener, timeoutMs, expectedPid, cancelFd, m_connection);
    if (rc == 0 && m_sendBuffer > 0) np_setSendBuffer(m_connection, m_sendBuffer);
    return rc;
}

int ipc_pipeServer_ct::write(const void* data, std::size_t size, int timeoutMs) {
    return m_connection < 0 ? ENOTCONN : np_writeAll(m_connection, data, size, timeoutMs);
}

int ipc_pipeServer_ct::flush(int timeoutMs) {
    return m_connection < 0 ? ENOTCONN : np_flush(m_connection, timeoutMs);
}

int ipc_pipeServer_ct::available() { return m_connection < 0 ? -ENOTCONN : np_available(m_connection); }

void ipc_pipeServer_ct::disconnect() {
    io_close(m_connection);
    m_connection = -1;
}

void ipc_pipeServer_ct::close() {
    disconnect();
    np_close(m_listener, m_path);
    m_listener = -1;
    m_path.clear();
}

/*
 * Runs either end of a local pipe behind one handle. On the server side create() listens,
 * waitToConnect() accepts a client and disconnect() drops it, while m_handle moves from the
 * listener to the client and back; on the client side open() connects and m_listener stays -1.
 * read() and write() pass m_handle to the QX_IPC functions. close() ends either side and is run
 * first by create() and open().
 */
#include <qx/support/errors.h>
#include <qx/support/ipc_pipe.h>
#include <qx/support/trace.h>

#include "ipc_log.h"
#include "platform/ipc_dir.h"
#include "platform/named_pipe.h"
#include "platform/stream_io.h"

#include <cerrno>
#include <cwchar>
#include <string>

using namespace qx::support;

namespace {

constexpr wchar_t kPipePrefix[] = L"\\\\.\\pipe\\";
constexpr std::size_t kPipePrefixChars = 9;
constexpr std::uint32_t kFirstInstance = 0x80000;
constexpr std::uint32_t kInbound = 1, kOutbound = 2, kDuplex = 3;

void* as_handle(int fd) { return reinterpret_cast<void*>(static_cast<std::intptr_t>(fd)); }
int as_fd(void* handle) { return static_cast<int>(reinterpret_cast<std::intptr_t>(handle)); }

}  // namespace

ipc_pipe_ct::ipc_pipe_ct() : writable(0), connected(0), m_listener(-1), m_sendBuffer(0) {}

ipc_pipe_ct::~ipc_pipe_ct() { ipc_pipe_ct::close(); }

// Turns a plain name into a full pipe name: "log" becomes "\\.\pipe\qx-log". A name that already
// has the prefix is passed on without "qx-", so both ends must use matching forms.
int ipc_pipe_ct::copyName(const wchar_t* name) {
    if (!name) return ipc_object_ct::copyName(nullptr);
    if (std::wcsncmp(name, kPipePrefix, kPipePrefixChars) == 0) return ipc_object_ct::copyName(name);
    return ipc_object_ct::copyName((std::wstring(kPipePrefix) + L"qx-" + name).c_str());
}

// Gives the descriptor of the peer, or -1 when there is none. A server with listener 5 and
// m_handle 5 has no client; once m_handle is 8, the client is 8. A closed object has -1 in both
// fields.
int ipc_pipe_ct::connection() const { return as_fd(m_handle) != m_listener ? as_fd(m_handle) : -1; }

// Also true for a server that listens with no client yet; connection() tells the two apart.
int ipc_pipe_ct::isOpened() const { return as_fd(m_handle) >= 0 ? 1 : 0; }

int ipc_pipe_ct::create(const wchar_t* name) { return create(name, kDuplex, 0, 0, 0); }

int ipc_pipe_ct::create(const wchar_t* name, std::uint32_t openMode, std::uint32_t pipeMode, int outSize, int inSize) {
    QX_DBG::Log(QX_LOG_CALLSTACK, L"ipc_pipe_ct.create(%ls, OM=%08X, PM=%08X, OB=%d, IB=%d)\r\n", name ? name : L"(null)",
                openMode, pipeMode, outSize, inSize);
    close();
    m_lastError = 0;
    if (openMode != kInbound && openMode != kOutbound && openMode != kDuplex) return 0;
    writable = openMode != kInbound;
    if (!copyName(name)) {
        writable = 0;
        m_lastError = name ? ENAMETOOLONG : EINVAL;
        return 0;
    }
    std::string path;
    mode_t cap = 0600;
    int rc = ipc_objectPath(m_name, true, path, &cap);
    // objectMode() resets m_lastError on its way, so the error may be stored only after this call.
    if (rc == 0) rc = np_listen(path, static_cast<mode_t>(objectMode()) & cap, m_listener);
    if (rc != 0) {
        m_lastError = static_cast<std::uint32_t>(rc);
        writable = 0;
        QXL_TraceW(kIpcSource, 657, L"ipc_pipe_ct[%ls].create() failed.\r\n %ls\r\n", m_name, win_getErrorMsg(m_lastError));
        return 0;
    }
    m_path = path;
    m_handle = as_handle(m_listener);
    m_origin = 1;
    // Kept for waitToConnect(), because the buffer is set on an accepted connection and none
    // exists yet.
    m_sendBuffer = outSize;
    // kFirstInstance, pipeMode and inSize appear in traces alone; they do not change how the pipe
    // is made.
    QXL_TraceW(nullptr, 668, L"ipc_pipe_ct[%ls].create(OM=0x%08X, PM=0x%08X) BufferSize(Out=%d, In=%d)\r\n", m_name,
               openMode | kFirstInstance, pipeMode, outSize, inSize);
    return 1;
}

int ipc_pipe_ct::open(const wchar_t* name) { return open(name, 1, 0); }

int ipc_pipe_ct::open(const wchar_t* name, int write, std::uint32_t timeoutMs) {
    QX_DBG::Log(QX_LOG_CALLSTACK, L"ipc_pipe_ct.open(%ls, %d, %d)\r\n", name ? name : L"(null)", write,
                static_cast<int>(timeoutMs));
    close();
    if (!copyName(name)) return 0;
    writable = write ? 1 : 0;
    m_lastError = 0;
    std::string path;
    int fd = -1;
    int rc = ipc_objectPath(m_name, true, path);
    // Without the clamp 0xFFFFFFFF would turn into -1; here it becomes 2147483647 ms, about 24.8
    // days.
    const int wait = timeoutMs > INT32_MAX ? INT32_MAX : static_cast<int>(timeoutMs);
    if (rc == 0) rc = np_connect(path, wait, fd);
    if (rc != 0) {
        m_lastError = static_cast<std::uint32_t>(rc);
        writable = 0;
        QXL_TraceW(kIpcSource, 735, L"ipc_pipe_ct[%ls].open() unable to open named pipe.\r\n %ls\r\n", m_name,
                   win_getErrorMsg(m_lastError));
        return 0;
    }
    QXL_TraceW(nullptr, 717, L"ipc_pipe_ct[%ls].open() success\r\n", m_name);
    m_handle = as_handle(fd);
    m_origin = 0;
    connected = 1;
    QXL_TraceW(nullptr, 769, L"ipc_pipe_ct[%ls].open() connected!\r\n", m_name);
    return 1;
}

int ipc_pipe_ct::waitToConnect() {
    if (m_listener < 0) return 0;
    if (connected) return 1;  // the client is there already
    int fd = -1;
    const int rc = np_accept(m_listener, -1, 0, -1, fd);
    if (rc != 0) {
        m_lastError = static_cast<std::uint32_t>(rc);
        return 0;
    }
    if (m_sendBuffer > 0) np_setSendBuffer(fd, m_sendBuffer);
    m_handle = as_handle(fd);
    connected = 1;
    return 1;
}

// Returns a server to listening so that waitToConnect() can take the next client. On the client
// side it just clears the flag, and the descriptor stays open until close().
void ipc_pipe_ct::disconnect() {
    if (m_listener >= 0 && connection() >= 0) {
        io_close(connection());
        m_handle = as_handle(m_listener);
    }
    connected = 0;
}

void ipc_pipe_ct::close() {
    QX_DBG::Log(QX_LOG_CALLSTACK, L"ipc_pipe_ct[%ls].close()\r\n", m_name);
    if (isOpened()) {
        if (connected) disconnect();
        connected = 0;
        QX_DBG::Log(QX_LOG_CALLSTACK, L"ipc_object_ct[%ls].close()\r\n", m_name);
        // After disconnect() a server's handle equals the listener, which np_close() gets next;
        // the comparison keeps it from being closed twice. A client's own descriptor is closed
        // here.
        if (as_fd(m_handle) != m_listener) io_close(as_fd(m_handle));
        if (m_listener >= 0) np_close(m_listener, m_path);
        m_listener = -1;
        m_path.clear();
        // This is also the base class's mark for no handle, so ipc_object_ct::close() in the base
        // destructor finds nothing left to close.
        m_handle = as_handle(-1);
        m_origin = -1;
    }
    writable = 0;
}

std::uint32_t ipc_pipe_ct::peek() {
    const int fd = connection();
    // An np_available() result of 0 also gives 1, so the answer says that the connection can be
    // queried, not that data is waiting.
    return fd >= 0 && np_available(fd) >= 0 ? 1 : 0;
}

int ipc_pipe_ct::read(void* buffer, std::uint32_t count) {
    if (!isOpened()) return QX_PIPE_NOT_OPEN_READ;
    // Gives 0 when everything was read, else minus the number of bytes missing: 60 of 100 gives
    // -40. The 64-bit type keeps the subtraction signed. write() reports the same way.
    return static_cast<int>(static_cast<std::int64_t>(QX_IPC_Read(m_handle, buffer, count)) - count);
}

int ipc_pipe_ct::write(const void* buffer, std::uint32_t count) {
    if (!isOpened() || !writable) return QX_PIPE_NOT_WRITABLE;
    return static_cast<int>(static_cast<std::int64_t>(QX_IPC_Write(m_handle, buffer, count)) - count);
}

int ipc_pipe_ct::flush() {
    const int fd = connection();
    if (fd < 0 || !writable) return 0;
    const int rc = np_flush(fd, -1);
    if (rc != 0) m_lastError = static_cast<std::uint32_t>(rc);
    return rc == 0 ? 1 : 0;
}

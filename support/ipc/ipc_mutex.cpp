/*
 * Provides a mutex shared between processes through an ipc_shared_mutex_st in shared memory.
 * create() and open() close what was open, fix the name and map the state; lock(),
 * tryLockTimeout() and unlock() then act on that state and put EBADF in m_lastError if no mutex is
 * open. Taking over the lock of a dead owner counts as success, which lock() shows through
 * m_lastError and a trace line but not through its result.
 */
#include <qx/support/errors.h>
#include <qx/support/ipc.h>
#include <qx/support/trace.h>

#include "ipc_log.h"
#include "platform/ipc_dir.h"
#include "platform/ipc_shared_file.h"
#include "platform/ipc_sync.h"

#include <cerrno>
#include <string>

using namespace qx::support;

namespace {

constexpr std::uint32_t kAbandoned = 128;  // lastError after taking over a dead owner's lock

void init_mutex(void* memory, int) { ipc_initMutex(memory); }

}  // namespace

ipc_mutex_ct::~ipc_mutex_ct() { close(); }

const wchar_t* ipc_mutex_ct::getTypeTag() { return L".mutex"; }

int ipc_mutex_ct::create(const wchar_t* name) { return create(name, 0); }

int ipc_mutex_ct::create(const wchar_t* name, int openIfDenied) {
    QX_DBG::Log(QX_LOG_CALLSTACK, L"ipc_mutex_ct.create(%ls, %d)\r\n", name ? name : L"(null)", openIfDenied);
    close();
    m_lastError = 0;
    // A null name reuses the one stored earlier, for example by makeObjectName(). With none
    // stored, copyName() refuses null, so a mutex cannot be unnamed.
    if (!(name == nullptr && m_name[0]) && !copyName(name)) return 0;
    const std::uint32_t mode = objectMode();
    if (const int rc = openShared(true, mode, sizeof(ipc_shared_mutex_st), init_mutex, 0); rc != 0) {
        m_lastError = static_cast<std::uint32_t>(rc);
        // The original argument is passed on: if it was null, open() finds the name still in
        // m_name, which close() does not clear.
        if (openIfDenied && rc == EACCES) return open(name);
        QXL_TraceW(kIpcSource, 332, L"ipc_mutex_ct[%ls].create() failed.\r\n %ls\r\n", m_name, win_getErrorMsg(rc));
        return 0;
    }
    // Origin 1 means opened through create(), even if the mutex already existed; ipc_event_ct
    // tells the two cases apart, this class does not.
    m_origin = 1;
    QXL_TraceW(nullptr, 340, L"ipc_mutex_ct[%ls].create() success\r\n", m_name);
    return 1;
}

int ipc_mutex_ct::open(const wchar_t* name) {
    QX_DBG::Log(QX_LOG_CALLSTACK, L"ipc_mutex_ct.open(%ls)\r\n", name ? name : L"(null)");
    close();
    m_lastError = 0;
    if (!(name == nullptr && m_name[0]) && !copyName(name)) return 0;
    if (const int rc = openShared(false, 0600, sizeof(ipc_shared_mutex_st), init_mutex, 0); rc != 0) {
        m_lastError = static_cast<std::uint32_t>(rc);
        QXL_TraceW(kIpcSource, 366, L"ipc_mutex_ct[%ls].open() failed.\r\n %ls\r\n", m_name, win_getErrorMsg(rc));
        return 0;
    }
    m_origin = 0;
    QXL_TraceW(nullptr, 374, L"ipc_mutex_ct[%ls].open() succes\r\n", m_name);
    return 1;
}

// The name goes to ipc_objectPath() as it is, without copyName(), so it must already end in
// ".mutex" to match what create() made.
int ipc_mutex_ct::isUsedName(const wchar_t* fullName) {
    if (!fullName || !*fullName) return 0;
    std::string path;
    if (ipc_objectPath(fullName, false, path) != 0) return 0;
    ipc_shared_file_ct probe;
    // A file nobody holds is a leftover, not a mutex in use; the probe removes it again.
    if (probe.open(path, false, 0600, sizeof(ipc_shared_mutex_st), ipc_initMutex) != 0) return 0;
    return probe.origin() == ipc_shared_file_ct::origin_et::existing ? 1 : 0;
}

std::uint32_t ipc_mutex_ct::lock() {
    m_lastError = 0;
    auto* state = static_cast<ipc_shared_mutex_st*>(sharedMemory());
    if (!state || m_origin < 0) return m_lastError = EBADF;
    int error = 0;
    switch (ipc_lockMutex(state, kWaitInfinite, &error)) {
    case kWaitObject0: return 0;
    // The lock is held in this case too, so the caller must unlock as usual, but the data it
    // guards may be half changed.
    case kWaitAbandoned:
        m_lastError = kAbandoned;
        QXL_TraceW(kIpcSource, 411, L"ipc_mutex_ct(%ls).Lock() WAIT_ABANDONED\r\n", m_name);
        return 0;
    default: return m_lastError = static_cast<std::uint32_t>(error);
    }
}

std::uint32_t ipc_mutex_ct::unlock() {
    m_lastError = 0;
    auto* state = static_cast<ipc_shared_mutex_st*>(sharedMemory());
    if (!state || m_origin < 0) return m_lastError = EBADF;
    return m_lastError = static_cast<std::uint32_t>(ipc_unlockMutex(state));
}

std::uint32_t ipc_mutex_ct::tryLockTimeout(std::uint32_t milliseconds) {
    m_lastError = 0;
    auto* state = static_cast<ipc_shared_mutex_st*>(sharedMemory());
    if (!state || m_origin < 0) {
        m_lastError = EBADF;
        return kWaitFailed;
    }
    int error = 0;
    // The raw wait result is returned: kWaitAbandoned also means the lock is held, and a timeout
    // leaves m_lastError at 0, since just the abandoned and failed cases set it.
    const std::uint32_t result = ipc_lockMutex(state, milliseconds, &error);
    if (result == kWaitAbandoned) m_lastError = kAbandoned;
    if (result == kWaitFailed) m_lastError = static_cast<std::uint32_t>(error);
    return result;
}

/*
 * Implements a named or unnamed event on a block of shared memory mapped by the base class.
 * create() and open() both start with close(), settle the name and let openShared() map an
 * ipc_shared_event_st, on which Signal(), Reset() and the waits then work. A successful create or
 * open sets m_origin to 0 or 1, and the operations refuse to run while it is negative. Signal()
 * and Reset() report 1 or 0 and leave the reason in m_lastError.
 */
#include <qx/support/errors.h>
#include <qx/support/ipc.h>
#include <qx/support/trace.h>

#include "ipc_log.h"
#include "platform/ipc_shared_file.h"
#include "platform/ipc_sync.h"

#include <cerrno>
#include <cwchar>

using namespace qx::support;

namespace {

void init_event(void* memory, int manualReset) { ipc_initEvent(memory, manualReset != 0); }

// The comparison is case-sensitive and covers the 6 characters of the prefix, so "local\a" counts
// as a shared name.
bool is_local(const wchar_t* name) { return std::wcsncmp(name, L"Local\\", 6) == 0; }

}  // namespace

ipc_event_ct::~ipc_event_ct() { close(); }

const wchar_t* ipc_event_ct::getTypeTag() { return L".event"; }

int ipc_event_ct::create(const wchar_t* name) { return create(name, 1); }

int ipc_event_ct::create(const wchar_t* name, int manualReset) {
    QX_DBG::Log(QX_LOG_CALLSTACK, L"ipc_event_ct.create(%ls, %d)\r\n", name ? name : L"(null)", manualReset);
    close();
    m_lastError = 0;
    // copyName() empties m_name when it refuses a name, so the trace below prints the caller's
    // text instead.
    if (name && !copyName(name)) {
        m_lastError = ENAMETOOLONG;
        QXL_TraceW(kIpcSource, 489, L"ipc_event_ct[%ls].create() failed.\r\n %ls\r\n", name,
                   win_getErrorMsg(ENAMETOOLONG));
        return 0;
    }
    if (!name) m_name[0] = L'\0';
    // Only shared names carry the security attributes; "Local\" and unnamed events get the default.
    const bool shared = name && !is_local(name);
    const std::uint32_t mode = shared ? objectMode() : 0600;
    if (const int rc = openShared(true, mode, sizeof(ipc_shared_event_st), init_event, manualReset); rc != 0) {
        m_lastError = static_cast<std::uint32_t>(rc);
        QXL_TraceW(kIpcSource, 489, L"ipc_event_ct[%ls].create() failed.\r\n %ls\r\n", m_name, win_getErrorMsg(rc));
        return 0;
    }
    const bool existed = m_shared->origin() == ipc_shared_file_ct::origin_et::existing;
    // Origin 0 is given just for a shared name that was already there; the call still returns 1,
    // with EEXIST in m_lastError. A caller that must know whether it made the event has to look at
    // one of these.
    m_origin = (shared && existed) ? 0 : 1;
    if (shared && existed) m_lastError = EEXIST;
    QXL_TraceW(nullptr, 497, L"ipc_event_ct[%ls].create() success(%d)\r\n", m_name, m_origin);
    return 1;
}

int ipc_event_ct::open(const wchar_t* name) {
    close();
    m_lastError = 0;
    // A shared name is opened by creating it, so this can succeed with no such event present; a
    // "Local\" name must already exist.
    if (name && !is_local(name)) return create(name, 1);
    if (!copyName(name)) return 0;
    if (const int rc = openShared(false, 0600, sizeof(ipc_shared_event_st), init_event, 1); rc != 0) {
        m_lastError = static_cast<std::uint32_t>(rc);
        QXL_TraceW(kIpcSource, 526, L"ipc_event_ct[%ls].open() failed.\r\n %ls\r\n", m_name, win_getErrorMsg(rc));
        return 0;
    }
    m_origin = 0;
    QXL_TraceW(nullptr, 532, L"ipc_event_ct[%ls].open(): success(0)\r\n", m_name);
    return 1;
}

int ipc_event_ct::Signal() {
    auto* state = static_cast<ipc_shared_event_st*>(sharedMemory());
    // m_shared stays allocated after close(), so the origin test, not the pointer alone, tells
    // that the event is open.
    const int rc = (state && m_origin >= 0) ? ipc_signalEvent(state) : EBADF;
    m_lastError = static_cast<std::uint32_t>(rc);
    if (rc == 0) return 1;
    QXL_TraceW(kIpcSource, 542, L"ipc_event_ct(%ls).Signal() failed.\r\n %ls\r\n", m_name, win_getErrorMsg(rc));
    return 0;
}

int ipc_event_ct::Reset() {
    auto* state = static_cast<ipc_shared_event_st*>(sharedMemory());
    const int rc = (state && m_origin >= 0) ? ipc_resetEvent(state) : EBADF;
    m_lastError = static_cast<std::uint32_t>(rc);
    if (rc == 0) return 1;
    QXL_TraceW(kIpcSource, 556, L"ipc_event_ct(%ls).Reset() failed.\r\n %ls\r\n", m_name, win_getErrorMsg(rc));
    return 0;
}

std::uint32_t ipc_event_ct::WaitTimeout(std::uint32_t milliseconds) {
    auto* state = static_cast<ipc_shared_event_st*>(sharedMemory());
    int error = EBADF;
    const std::uint32_t result = (state && m_origin >= 0) ? ipc_waitEvent(state, milliseconds, &error) : kWaitFailed;
    // Unlike Signal() and Reset(), this stores the wait result and not an errno, so m_lastError
    // equals the return value.
    m_lastError = result;
    return result;
}

int ipc_event_ct::Wait(std::uint32_t milliseconds) { return WaitTimeout(milliseconds) == kWaitObject0 ? 1 : 0; }

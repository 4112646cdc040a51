/*
 * Holds the process's namespace, whose name becomes the first part of shared object names. The
 * namespace exists as a small shared file that stays open while the object holds it.
 * QXL_CheckNamespace() creates it on demand in one process-wide object, and QXL_MakeObjectName()
 * reads the name from that same object, so the check has to come first if names are to start with
 * the namespace and not with "Global".
 */
#include <qx/support/errors.h>
#include <qx/support/ipc.h>
#include <qx/support/message_box.h>
#include <qx/support/trace.h>

#include "ipc_log.h"
#include "platform/ipc_shared_file.h"

#include <atomic>
#include <cerrno>
#include <string>

using namespace qx::support;

namespace {

constexpr const wchar_t* kDefaultNamespace = L"zorup";
constexpr const wchar_t* kNoNamespace = L"Global";
constexpr const wchar_t* kAdministratorsOnly = L"D:(A;;GA;;;BA)";
// The namespace is held as an object of this kind; its name never collides with tagged objects.
constexpr const wchar_t* kNamespaceTag = L".namespace";
constexpr int kNullObject = -459;  // QXL_MakeObjectName without an object to name

// What a namespace's shared file holds: nothing but its existence.
struct namespace_state_st {
    std::uint32_t unused;
};

void init_namespace(void*, int) {}

// exchange(true) lets a single caller see false, so the message box is shown at most once per
// process, while later failures are still traced.
std::atomic<bool> g_deniedShown{false};

ipc_PNS_ct& process_namespace() {
    static ipc_PNS_ct object;
    return object;
}

}  // namespace

ipc_PNS_ct::ipc_PNS_ct() = default;

ipc_PNS_ct::~ipc_PNS_ct() { ipc_PNS_ct::close(); }

const wchar_t* ipc_PNS_ct::getName() { return m_origin >= 0 ? m_name : kNoNamespace; }

int ipc_PNS_ct::create(const wchar_t* name) {
    copyName((name && *name) ? name : kDefaultNamespace);
    ipc_securityAttributes_st* attributes = getAttributes(kAdministratorsOnly);
    const std::wstring holder = std::wstring(m_name) + kNamespaceTag;
    const std::wstring own = m_name;
    // openShared() takes its path from m_name, so the name carries the tag just for that call and
    // is put back afterwards, since getName() must return it bare.
    copyName(holder.c_str());
    const int rc = openShared(true, attributes ? attributes->mode : 0600, sizeof(namespace_state_st),
                              init_namespace, 0);
    copyName(own.c_str());
    if (rc == 0) {
        m_origin = 1;
        return 1;
    }
    m_lastError = static_cast<std::uint32_t>(rc);
    if (rc == EACCES) {
        QXL_TraceW(kNamespaceSource, 346, L"ipc_PNS_ct.create(%ls) failed. ERROR_ACCESS_DENIED\n", m_name);
        if (!g_deniedShown.exchange(true))
            QXL_MessageBoxW(L"Access denied when creating the namespace.\r\nYou must be running as Administrator.\r\n",
                            L"Varnel", QX_MB_ICONERROR);
    } else {
        QXL_TraceW(kNamespaceSource, 361, L"ipc_PNS_ct.create(%ls) failed.", m_name);
        QXL_TraceW(kNamespaceSource, 362, L" %ls\r\n", win_getErrorMsg(rc));
    }
    // close() sets m_name to "Global", so the traces that print the name come first. It leaves
    // m_lastError alone, and the caller can still read the reason.
    close();
    return 0;
}

int ipc_PNS_ct::open(const wchar_t* name) {
    if (name && *name) copyName(name);
    const std::wstring own = m_name;
    copyName((own + kNamespaceTag).c_str());
    const int rc = openShared(false, 0600, sizeof(namespace_state_st), init_namespace, 0);
    copyName(own.c_str());
    if (rc != 0) {
        m_lastError = static_cast<std::uint32_t>(rc);
        close();
        return 0;
    }
    m_origin = 1;
    return 1;
}

void ipc_PNS_ct::close() {
    ipc_object_ct::close();  // the last holder's close removes the namespace
    copyName(kNoNamespace);
}

ipc_PNS_ct* QXL_CheckNamespace(void) {
    ipc_PNS_ct& ns = process_namespace();
    // A failed creation leaves the origin at -1, so the next call tries again. The object is
    // returned either way and is never null.
    if (ns.getOrigin() < 0) ns.create(kDefaultNamespace);
    return &ns;
}

// Returns the 1 or 0 of copyName(), or kNullObject without an object; a missing part2 gives 0 and
// leaves the object's name alone. With no namespace held, "qx-", "job" and null name a mutex
// "Global\qx-job.mutex".
int QXL_MakeObjectName(ipc_object_ct* object, const wchar_t* part1, const wchar_t* part2, const wchar_t* part3) {
    if (!object) return kNullObject;
    if (!part2 || !*part2) return 0;
    std::wstring name = process_namespace().getName();
    name += L"\\";
    if (part1) name += part1;
    name += part2;
    if (part3) name += part3;
    return object->copyName(name.c_str());
}

/*
 * Turns an SDDL text into the file mode that shared objects are created with. getAttributes()
 * builds the attributes once per object and keeps them; objects without their own fall back to one
 * process-wide default, and objectMode() reduces the result to a mode.
 */
#include <qx/support/errors.h>
#include <qx/support/ipc.h>
#include <qx/support/trace.h>

#include "ipc_log.h"
#include "platform/ipc_sddl.h"

#include <cerrno>
#include <new>

namespace {

constexpr const wchar_t* kDefaultSddl = L"D:(A;OICI;GRGW;;;AU)(A;OICI;GA;;;BA)";

// The attributes every object without its own gets; made once, kept until the process ends.
ipc_securityAttributes_st* default_attributes() {
    static ipc_security_ct object;
    // The text is not null, so this call cannot come back here. The static is set once: a failure
    // would stay null, and objectMode() would then give 0600.
    static ipc_securityAttributes_st* attributes = object.getAttributes(kDefaultSddl);
    return attributes;
}

}  // namespace

ipc_security_ct::ipc_security_ct() : m_attributes(nullptr) {}

ipc_security_ct::~ipc_security_ct() {
    close();
    freeAttributes();
}

ipc_securityAttributes_st* ipc_security_ct::getAttributes(const wchar_t* sddl) {
    m_lastError = 0;
    // Once made, the attributes win over the argument; another text takes effect only after
    // freeAttributes().
    if (m_attributes) return m_attributes;
    // The shared default is not stored in m_attributes, as the destructor would then delete what
    // other objects still use.
    if (!sddl) return default_attributes();
    mode_t mode = 0;
    if (const int rc = qx::support::ipc_sddlToMode(sddl, mode); rc != 0) {
        m_lastError = static_cast<std::uint32_t>(rc);
        QXL_TraceW(qx::support::kIpcSource, 253, L"ipc_security_ct(%ls).getDescriptor(%ls) failed.\r\n %ls\r\n",
                   m_name, sddl, win_getErrorMsg(rc));
        return nullptr;
    }
    m_attributes = new (std::nothrow) ipc_securityAttributes_st{sizeof(ipc_securityAttributes_st), mode, 1};
    if (!m_attributes) {
        m_lastError = ENOMEM;
        QXL_TraceW(qx::support::kIpcSource, 266, L"ipc_security_ct(%ls).getAttributes() failed.\r\n %ls\r\n", m_name,
                   win_getErrorMsg(ENOMEM));
    }
    return m_attributes;
}

void ipc_security_ct::freeAttributes() {
    delete m_attributes;
    m_attributes = nullptr;
}

std::uint32_t ipc_security_ct::objectMode() {
    const ipc_securityAttributes_st* attributes = getAttributes(nullptr);
    return attributes ? attributes->mode : 0600;
}

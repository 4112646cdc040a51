/*
 * Holds what the kernel-object classes share: a name ending in the class's tag, a handle, an
 * origin and the last error. Derived create() and open() methods store a name through copyName()
 * and call openShared(), which opens the shared file and turns its descriptor into m_handle;
 * sharedMemory() then gives them the state to work on. close() closes the shared file but keeps
 * m_name and the m_shared object, so the same object can be opened again.
 */
#include <qx/support/ipc.h>
#include <qx/support/trace.h>

#include "platform/ipc_dir.h"
#include "platform/ipc_shared_file.h"

#include <cerrno>
#include <cstdint>
#include <cwchar>
#include <string>

using qx::support::ipc_shared_file_ct;

namespace {
// The mark is -1 and not null, because 0 is a valid descriptor number.
void* const kNoHandle = reinterpret_cast<void*>(static_cast<std::intptr_t>(-1));
}

ipc_object_ct::ipc_object_ct() : m_handle(kNoHandle), m_name{}, m_origin(-1), m_lastError(0), m_shared(nullptr) {}

ipc_object_ct::~ipc_object_ct() {
    ipc_object_ct::close();
    delete m_shared;
}

const wchar_t* ipc_object_ct::getTypeTag() { return nullptr; }

const wchar_t* ipc_object_ct::getName() { return m_name; }

// Returns 0 and leaves the name empty for null or for a name that does not fit with its tag and
// terminator. The argument must not point at m_name, whose first character is cleared before the
// length is taken.
int ipc_object_ct::copyName(const wchar_t* name) {
    m_name[0] = L'\0';
    if (!name) return 0;
    const std::size_t length = std::wcslen(name);
    const wchar_t* tag = getTypeTag();
    const std::size_t tagLength = tag ? std::wcslen(tag) : 0;
    // The name must be strictly longer than the tag, so one that is nothing but the tag still gets
    // another: ".event" becomes ".event.event".
    const bool hasTag = tag && length > tagLength && std::wcscmp(name + length - tagLength, tag) == 0;
    if (length + (hasTag ? 0 : tagLength) >= QX_IPC_NAME_CHARS) return 0;
    std::wmemcpy(m_name, name, length + 1);
    concatTypeTag();
    return 1;
}

int ipc_object_ct::concatTypeTag() {
    const wchar_t* tag = getTypeTag();
    if (!tag) return 0;
    const std::size_t length = std::wcslen(m_name);
    const std::size_t tagLength = std::wcslen(tag);
    if (length > tagLength && std::wcscmp(m_name + length - tagLength, tag) == 0) return 0;
    if (length + tagLength >= QX_IPC_NAME_CHARS) return 0;  // copyName has made room; never past the end
    std::wmemcpy(m_name + length, tag, tagLength + 1);
    return 0;
}

const wchar_t* ipc_object_ct::makeObjectName(const wchar_t* prefix, const wchar_t* part1, const wchar_t* part2,
                                             const wchar_t* part3) {
    // With prefix "zorup" and parts "a" and "b" the name is "zorup\ab" plus the tag; without a
    // prefix it starts with "Local\". A name that is too long comes back empty.
    std::wstring name = (!prefix || !*prefix) ? std::wstring(L"Local\\") : std::wstring(prefix) + L"\\";
    if (part1) name += part1;
    if (part2) name += part2;
    if (part3) name += part3;
    copyName(name.c_str());
    QX_DBG::Log(QX_LOG_INFO, L"ipc_object_ct.makeObjectName(): %ls\r\n", m_name);
    return m_name;
}

int ipc_object_ct::create(const wchar_t* name) {
    QX_DBG::Log(QX_LOG_CALLSTACK, L"ipc_object_ct.create(%ls)\r\n", name ? name : L"(null)");
    return 0;
}

int ipc_object_ct::open(const wchar_t* name) {
    QX_DBG::Log(QX_LOG_CALLSTACK, L"ipc_object_ct.open(%ls)\r\n", name ? name : L"(null)");
    return 0;
}

void ipc_object_ct::close() {
    if (m_handle != kNoHandle) {
        QX_DBG::Log(QX_LOG_CALLSTACK, L"ipc_object_ct[%ls].close()\r\n", m_name);
        if (m_shared) m_shared->close();
        m_handle = kNoHandle;
    }
    m_origin = -1;
}

int ipc_object_ct::openShared(bool create, std::uint32_t mode, std::uint32_t size, void (*init)(void*, int),
                              int initArg) {
    std::string path;
    mode_t cap = 0600;
    // An unnamed object is this process's own: anonymous shared memory.
    if (m_name[0]) {
        if (const int rc = qx::support::ipc_objectPath(m_name, false, path, &cap); rc != 0) return rc;
    }
    if (!m_shared) m_shared = new ipc_shared_file_ct;
    // The cap can only take permission bits away: 0660 with a cap of 0600 gives 0600. For an
    // unnamed object the path is still empty here.
    const int rc = m_shared->open(path, create, static_cast<mode_t>(mode) & cap, size,
                                  [&](void* memory) { init(memory, initArg); });
    if (rc != 0) return rc;
    // Set on success alone, since close() touches m_shared only when a handle is present.
    m_handle = reinterpret_cast<void*>(static_cast<std::intptr_t>(m_shared->fd()));
    return 0;
}

void* ipc_object_ct::sharedMemory() const { return m_shared ? m_shared->memory() : nullptr; }

// Named kernel objects shared by processes of one user: mutexes, events, and a private namespace
// that gives their names a common prefix. An object lives in the ipc dir ($QX_IPC_DIR, else
// $XDG_RUNTIME_DIR/qx, else ~/.cache/qx/ipc, a folder of ours closed to others) as a file named after
// the object's full name, escaped so that no name reaches another file; it lives as long as some
// process has it open. Names are built from a prefix ("Local\" or a namespace), up to three parts
// and a type tag (".mutex", ".event"), so a mutex and an event of the same parts never collide.
//
// An object is used by one thread at a time; the mutexes and events themselves synchronise
// threads and processes. Failures are results: 0 or null, with the system's errno in
// getLastError(), and a line in the log files. System error codes here are errno values.
#pragma once

#include <qx/export.h>

#include <cstdint>

// Characters of an object name buffer, the terminator included.
constexpr int QX_IPC_NAME_CHARS = 256;

namespace qx::support {
class ipc_shared_file_ct;
}

// What getAttributes gives: the mode bits objects get from a security descriptor. Descriptors of
// ours are never passed to child processes (all are close-on-exec), whatever bInheritHandle says.
struct ipc_securityAttributes_st {
    std::uint32_t nLength;  // bytes of this record
    std::uint32_t mode;     // file mode the grants allow: 0600 or 0660; group bits are kept only
                            // by objects made in a group ipc dir
    std::int32_t bInheritHandle;
};

// Base of the family: the handle (a descriptor as (void*)(intptr_t)fd; -1 for none), the name,
// whether this object created or opened it, and the last error.
class QX_VARNEL_API ipc_object_ct {
protected:
    // The tag appended to names of this kind of object, or null for none.
    virtual const wchar_t* getTypeTag();

public:
    ipc_object_ct();
    virtual ~ipc_object_ct();
    ipc_object_ct(const ipc_object_ct&) = delete;
    ipc_object_ct& operator=(const ipc_object_ct&) = delete;

    // The name buffer (at most 255 characters and the terminator).
    virtual const wchar_t* getName();
    // Stores `name` and adds the type tag unless it already ends with it. 1; 0 for a null name or
    // one that does not fit with its tag (the buffer is left empty).
    virtual int copyName(const wchar_t* name);
    // The base class only logs the call. 0.
    virtual int create(const wchar_t* name);
    virtual int open(const wchar_t* name);
    // Gives up the handle (the object disappears when no process has it open any more).
    virtual void close();

    operator void*() const { return m_handle; }
    std::uint32_t getLastError() const { return m_lastError; }
    // -1 closed, 1 created by this object, 0 opened as existing.
    int getOrigin() const { return m_origin; }

    // Names the object prefix\part1part2part3 plus the tag ("Local\" for a null or empty prefix;
    // null parts are left out). A name that would not fit is refused: the buffer is left empty.
    // Returns the name buffer.
    const wchar_t* makeObjectName(const wchar_t* prefix, const wchar_t* part1, const wchar_t* part2,
                                  const wchar_t* part3);

protected:
    // Appends the type tag unless the name already ends with it. 0.
    int concatTypeTag();
    // Opens the object's shared state in the ipc dir: 0 or an errno.
    int openShared(bool create, std::uint32_t mode, std::uint32_t size, void (*init)(void*, int), int initArg);
    void* sharedMemory() const;

    void* m_handle;
    wchar_t m_name[QX_IPC_NAME_CHARS];
    int m_origin;
    std::uint32_t m_lastError;
    qx::support::ipc_shared_file_ct* m_shared;  // owned; the mapped state behind m_handle
};

// Adds a security descriptor to the object.
class QX_VARNEL_API ipc_security_ct : public ipc_object_ct {
public:
    ipc_security_ct();
    ~ipc_security_ct() override;

    // This object's attributes when it has some (whatever `sddl` says); otherwise, for a null
    // `sddl`, those of the process-wide default "D:(A;OICI;GRGW;;;AU)(A;OICI;GA;;;BA)"; otherwise
    // the attributes read from `sddl`, kept by this object. Null when the text cannot be read
    // (EINVAL in getLastError, a line in the log). Valid until freeAttributes or destruction.
    ipc_securityAttributes_st* getAttributes(const wchar_t* sddl);

protected:
    void freeAttributes();
    // The mode objects made by this object get.
    std::uint32_t objectMode();

    ipc_securityAttributes_st* m_attributes;  // owned
};

// A recursive mutex shared by processes; a dead owner leaves it abandoned, not locked.
class QX_VARNEL_API ipc_mutex_ct : public ipc_security_ct {
protected:
    const wchar_t* getTypeTag() override;  // ".mutex"

public:
    ipc_mutex_ct() = default;
    ~ipc_mutex_ct() override;

    // Creates the mutex of that name, or opens it when it exists (both give origin 1); a null
    // name uses the stored one. With `openIfDenied`, a creation refused for access is retried as
    // open. 1 or 0.
    int create(const wchar_t* name) override;
    int create(const wchar_t* name, int openIfDenied);
    // Opens an existing mutex (origin 0). 1 or 0 (ENOENT: there is none).
    int open(const wchar_t* name) override;
    // 1 when a mutex of exactly this full name is in use by some process, else 0.
    static int isUsedName(const wchar_t* fullName);

    // Waits without limit. 0 when held (also from a dead owner: then getLastError() is 128), or
    // the errno of the failure (EBADF when nothing is open).
    std::uint32_t lock();
    // 0, or the errno (EPERM: not held by this thread).
    std::uint32_t unlock();
    // 0 acquired, 0x80 acquired from a dead owner, 0x102 timed out, 0xFFFFFFFF failed.
    std::uint32_t tryLockTimeout(std::uint32_t milliseconds);
};

// An event shared by processes, with manual or automatic reset.
class QX_VARNEL_API ipc_event_ct : public ipc_security_ct {
protected:
    const wchar_t* getTypeTag() override;  // ".event"

public:
    ipc_event_ct() = default;
    ~ipc_event_ct() override;

    // create(name, 1).
    int create(const wchar_t* name) override;
    // Creates the event, not signalled, or opens it when it exists (origin 0; the existing event's
    // reset kind stays). A null name makes an event of this process alone. 1 or 0.
    int create(const wchar_t* name, int manualReset);
    // A name not beginning with "Local\" is created when missing (manual reset); a "Local\" name
    // must exist. 1 or 0.
    int open(const wchar_t* name) override;

    // 1 or 0.
    int Signal();
    int Reset();
    // 1 when signalled within the time (0xFFFFFFFF: no limit), else 0. getLastError() then holds
    // the raw result of WaitTimeout.
    int Wait(std::uint32_t milliseconds);
    // 0 signalled, 0x102 timed out, 0xFFFFFFFF failed.
    std::uint32_t WaitTimeout(std::uint32_t milliseconds);
};

// A private namespace: a name prefix held while some process has it open (the administrators
// boundary has no equivalent here). getName() is the prefix, "Global" when none is held.
class QX_VARNEL_API ipc_PNS_ct : public ipc_security_ct {
public:
    ipc_PNS_ct();
    ~ipc_PNS_ct() override;

    const wchar_t* getName() override;
    // Takes the namespace `name` ("zorup" for null or empty), or joins it when it exists. 1 or 0.
    int create(const wchar_t* name) override;
    // Joins an existing namespace (`name` empty: the stored one). 1 or 0.
    int open(const wchar_t* name) override;
    void close() override;
};

QX_EXTERN_C_BEGIN

// The process-wide namespace, taken as "zorup" on the first call. Call from one thread, as a rule
// at start-up; the object lives until the process ends.
QX_VARNEL_API ipc_PNS_ct* QXL_CheckNamespace(void);
// Names `object` <namespace>\part1part2part3 plus its tag ("Global\" without a namespace).
// copyName's result; 0 for a null or empty part2; -459 for a null object. Call from one thread.
QX_VARNEL_API int QXL_MakeObjectName(ipc_object_ct* object, const wchar_t* part1, const wchar_t* part2,
                                     const wchar_t* part3);

QX_EXTERN_C_END

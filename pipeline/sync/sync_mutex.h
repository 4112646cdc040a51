// The pipeline's own locks: an abstract mutex interface and the recursive mutex behind it.
#pragma once

#include <pthread.h>

// Abstract lock. Holds nothing but its operations; objects are destroyed through the concrete
// class, so the interface has no virtual destructor. Its own versions answer failure.
class sync_mutex_it {
public:
    virtual void* GetHandle();  // the native lock; null here
    virtual int Lock();         // 0 on success; -1 here
    virtual int TryLock();      // 0 when taken, 1 when another thread holds it; -1 here
    virtual int Unlock();       // 0; -1 here

protected:
    sync_mutex_it() = default;
    ~sync_mutex_it() = default;
};

// Recursive mutex: the owning thread may lock again and unlocks as often as it locked.
// Any thread; the lock guards whatever its owner says it guards.
class wcs_mutex_ct : public sync_mutex_it {
public:
    wcs_mutex_ct();
    wcs_mutex_ct(const wcs_mutex_ct&) = delete;
    wcs_mutex_ct& operator=(const wcs_mutex_ct&) = delete;

    void* GetHandle() override;  // the pthread_mutex_t
    int Lock() override;
    int TryLock() override;
    int Unlock() override;
    virtual ~wcs_mutex_ct();

private:
    pthread_mutex_t m_cs;
};

// Scoped hold of a pipeline lock.
class sync_lock_guard {
public:
    explicit sync_lock_guard(sync_mutex_it& m) : m_mutex(m) { m_mutex.Lock(); }
    ~sync_lock_guard() { m_mutex.Unlock(); }
    sync_lock_guard(const sync_lock_guard&) = delete;
    sync_lock_guard& operator=(const sync_lock_guard&) = delete;

private:
    sync_mutex_it& m_mutex;
};

/*
 * Implements mutexes and events that several processes use in one piece of shared memory. The init
 * functions must run once on fresh memory, before another process can use it; after that the lock,
 * signal, reset and wait functions work on the same bytes. Those four lock through lock_robust(),
 * which repairs a lock left by a dead owner, so they treat EOWNERDEAD as held. Time limits become
 * absolute CLOCK_MONOTONIC deadlines, so changes to the wall clock do not move them.
 */
#include "ipc_sync.h"

#include <cerrno>
#include <cstring>
#include <ctime>

namespace qx::support {
namespace {

void init_robust_mutex(pthread_mutex_t* mutex, int type) {
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_setpshared(&attr, PTHREAD_PROCESS_SHARED);
    pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST);
    pthread_mutexattr_settype(&attr, type);
    pthread_mutex_init(mutex, &attr);
    pthread_mutexattr_destroy(&attr);
}

timespec deadline_after(std::uint32_t milliseconds, clockid_t clock) {
    timespec t {};
    clock_gettime(clock, &t);
    t.tv_sec += milliseconds / 1000;
    t.tv_nsec += static_cast<long>(milliseconds % 1000) * 1000000L;
    // Keeps tv_nsec below one second, as the wait calls require: 1500 ms after 10.7 s gives 11 s
    // and 1200000000 ns, carried to 12.2 s.
    if (t.tv_nsec >= 1000000000L) {
        t.tv_sec += 1;
        t.tv_nsec -= 1000000000L;
    }
    return t;
}

// Locks a robust mutex; a dead owner's lock is taken over and reported. 0, EOWNERDEAD (held now),
// ETIMEDOUT or another errno.
int lock_robust(pthread_mutex_t* mutex, std::uint32_t milliseconds) {
    int rc;
    if (milliseconds == kWaitInfinite) {
        rc = pthread_mutex_lock(mutex);
    } else {
        const timespec until = deadline_after(milliseconds, CLOCK_MONOTONIC);
        rc = pthread_mutex_clocklock(mutex, CLOCK_MONOTONIC, &until);
    }
    // The lock is held at this point; unlocking it without this call would make the mutex unusable
    // for good.
    if (rc == EOWNERDEAD) pthread_mutex_consistent(mutex);
    return rc;
}

}  // namespace

void ipc_initMutex(void* memory) {
    auto* m = static_cast<ipc_shared_mutex_st*>(memory);
    std::memset(m, 0, sizeof *m);
    init_robust_mutex(&m->mutex, PTHREAD_MUTEX_RECURSIVE);
}

void ipc_initEvent(void* memory, bool manualReset) {
    auto* e = static_cast<ipc_shared_event_st*>(memory);
    std::memset(e, 0, sizeof *e);
    init_robust_mutex(&e->mutex, PTHREAD_MUTEX_NORMAL);
    pthread_condattr_t attr;
    pthread_condattr_init(&attr);
    pthread_condattr_setpshared(&attr, PTHREAD_PROCESS_SHARED);
    // Must be the clock ipc_waitEvent() takes its deadline from, or the timed wait would compare
    // against another time.
    pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
    pthread_cond_init(&e->changed, &attr);
    pthread_condattr_destroy(&attr);
    e->manualReset = manualReset ? 1 : 0;
}

std::uint32_t ipc_lockMutex(ipc_shared_mutex_st* m, std::uint32_t milliseconds, int* error) {
    const int rc = lock_robust(&m->mutex, milliseconds);
    if (rc == 0) return kWaitObject0;
    if (rc == EOWNERDEAD) return kWaitAbandoned;
    if (rc == ETIMEDOUT) return kWaitTimeout;
    *error = rc;
    return kWaitFailed;
}

int ipc_unlockMutex(ipc_shared_mutex_st* m) { return pthread_mutex_unlock(&m->mutex); }

int ipc_signalEvent(ipc_shared_event_st* e) {
    const int rc = lock_robust(&e->mutex, kWaitInfinite);
    if (rc != 0 && rc != EOWNERDEAD) return rc;
    e->signalled = 1;
    pthread_cond_broadcast(&e->changed);
    pthread_mutex_unlock(&e->mutex);
    return 0;
}

int ipc_resetEvent(ipc_shared_event_st* e) {
    const int rc = lock_robust(&e->mutex, kWaitInfinite);
    if (rc != 0 && rc != EOWNERDEAD) return rc;
    e->signalled = 0;
    pthread_mutex_unlock(&e->mutex);
    return 0;
}

std::uint32_t ipc_waitEvent(ipc_shared_event_st* e, std::uint32_t milliseconds, int* error) {
    // Taken before the lock, so the time spent getting the mutex counts against the same limit.
    // For an infinite wait the value is not used.
    const timespec until = deadline_after(milliseconds == kWaitInfinite ? 0 : milliseconds, CLOCK_MONOTONIC);
    int rc = lock_robust(&e->mutex, milliseconds);
    if (rc == ETIMEDOUT) return kWaitTimeout;
    if (rc != 0 && rc != EOWNERDEAD) {
        *error = rc;
        return kWaitFailed;
    }
    rc = 0;
    // A wakeup may be spurious, or another waiter may have taken the flag first, so it is tested
    // again.
    while (!e->signalled && rc == 0) {
        rc = milliseconds == kWaitInfinite ? pthread_cond_wait(&e->changed, &e->mutex)
                                           : pthread_cond_timedwait(&e->changed, &e->mutex, &until);
        if (rc == EOWNERDEAD) {
            pthread_mutex_consistent(&e->mutex);
            rc = 0;
        }
    }
    // The flag is looked at before rc: a signal that arrives just as the time runs out still
    // counts.
    const bool got = e->signalled != 0;
    // Done under the mutex, so one signal of an automatic event releases one waiter although the
    // broadcast wakes them all.
    if (got && !e->manualReset) e->signalled = 0;
    pthread_mutex_unlock(&e->mutex);
    if (got) return kWaitObject0;
    if (rc == ETIMEDOUT) return kWaitTimeout;
    *error = rc;
    return kWaitFailed;
}

}  // namespace qx::support

// The state of named mutexes and events as it lies in their shared files, and the operations on it.
// Every mutex here is robust and process-shared: a process that dies holding one leaves it
// "abandoned" to the next locker instead of locked for ever.
#pragma once

#include <cstdint>
#include <pthread.h>

namespace qx::support {

// Wait results, numbered as the kernel objects' waits report them.
constexpr std::uint32_t kWaitObject0 = 0x0;
constexpr std::uint32_t kWaitAbandoned = 0x80;
constexpr std::uint32_t kWaitTimeout = 0x102;
constexpr std::uint32_t kWaitFailed = 0xFFFFFFFFu;
constexpr std::uint32_t kWaitInfinite = 0xFFFFFFFFu;  // a time limit that is none

// A recursive mutex shared between processes.
struct ipc_shared_mutex_st {
    pthread_mutex_t mutex;
};

// An event: a flag under a mutex with a condition; manual reset keeps it set until Reset.
struct ipc_shared_event_st {
    pthread_mutex_t mutex;   // guards signalled
    pthread_cond_t changed;  // broadcast when signalled becomes 1
    std::int32_t signalled;
    std::int32_t manualReset;
};

// Makes a fresh state in shared memory (not signalled, not owned).
void ipc_initMutex(void* memory);
void ipc_initEvent(void* memory, bool manualReset);

// Waits up to `milliseconds` (kWaitInfinite: no limit) for the mutex: kWaitObject0,
// kWaitAbandoned (acquired from a dead owner), kWaitTimeout or kWaitFailed (errno in *error).
std::uint32_t ipc_lockMutex(ipc_shared_mutex_st* m, std::uint32_t milliseconds, int* error);
// 0, or the errno (EPERM: not the owner).
int ipc_unlockMutex(ipc_shared_mutex_st* m);

// Sets / clears the flag; 0 or the errno.
int ipc_signalEvent(ipc_shared_event_st* e);
int ipc_resetEvent(ipc_shared_event_st* e);
// Waits for the flag (taking it back at once for automatic reset): kWaitObject0, kWaitTimeout or
// kWaitFailed (errno in *error).
std::uint32_t ipc_waitEvent(ipc_shared_event_st* e, std::uint32_t milliseconds, int* error);

}  // namespace qx::support

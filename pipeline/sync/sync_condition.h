// The pipeline's condition variables: an abstract interface and the implementation every
// hand-off point of the pipeline uses.
#pragma once

#include "sync_mutex.h"

#include <condition_variable>
#include <mutex>

// Abstract condition. No data and no virtual destructor; every operation answers -1 here.
class sync_condition_it {
public:
    virtual int Signal();
    virtual int Broadcast();
    virtual int Wait(sync_mutex_it* mutex);
    virtual int TimedWait(sync_mutex_it* mutex, int milliseconds);

protected:
    sync_condition_it() = default;
    ~sync_condition_it() = default;
};

// Condition variable with hand-shaking wake-ups. Any thread may call any operation.
//  - Signal() wakes the longest-waiting thread, Broadcast() every thread waiting at the time of
//    the call; both return 0 once each thread they woke has left its wait (before it re-takes its
//    mutex, so the signaller may hold that mutex). With nobody waiting the signal is lost.
//  - Wait/WaitTimeout return 0 when woken by a signal, 1 when the time ran out; either way the
//    caller holds `mutex` again. A null `mutex` makes the wait a sleep that a signal ends early.
//  - Whether a signal or the time-out comes first is decided under the internal lock: a waiter
//    never both times out and takes a wake-up, so no wake-up is left hanging for a waiter that
//    has gone (and no signaller waits for one).
// m_lock guards the queue of waiters; it is never held while the caller's mutex is taken or
// released.
class win_condition_ct : public sync_condition_it {
public:
    static constexpr unsigned kInfinite = 0xFFFFFFFFu;

    win_condition_ct() = default;
    win_condition_ct(const win_condition_ct&) = delete;
    win_condition_ct& operator=(const win_condition_ct&) = delete;

    int Signal() override;
    // Wakes the longest-waiting thread as Signal does, but returns at once: for hand-offs on a
    // hot path, where waiting for the woken thread to be scheduled would hold the signaller up.
    void Notify();
    int Broadcast() override;
    int Wait(sync_mutex_it* mutex) override;  // WaitTimeout(mutex, kInfinite)
    // TimedWait is not overridden: the pipeline's timed waits all go through WaitTimeout.
    virtual ~win_condition_ct();
    virtual int WaitTimeout(sync_mutex_it* mutex, unsigned milliseconds);

private:
    struct waiter_st;

    void wake(waiter_st* w, int* unacknowledged);
    void unlink(waiter_st* w);
    void wait_acknowledged(std::unique_lock<std::mutex>& lock, const int& unacknowledged);

    std::mutex m_lock;
    std::condition_variable m_left;  // a woken waiter has left its wait
    waiter_st* m_head = nullptr;     // waiters in arrival order, not yet woken
    waiter_st* m_tail = nullptr;
};

/*
 * Each waiting thread queues a record on its own stack, releases the caller's mutex and sleeps on
 * that record's condition variable. Signallers take records off the head and mark them woken;
 * Signal and Broadcast then sleep on m_left until the woken threads have counted themselves out,
 * while Notify leaves at once. Queue, flags and counts change only under m_lock.
 */
#include "sync_condition.h"

#include <chrono>

int sync_condition_it::Signal() {
    return -1;
}

int sync_condition_it::Broadcast() {
    return -1;
}

int sync_condition_it::Wait(sync_mutex_it*) {
    return -1;
}

int sync_condition_it::TimedWait(sync_mutex_it*, int) {
    return -1;
}

// One per thread inside a wait, on that thread's stack; linked while it waits for a wake-up.
struct win_condition_ct::waiter_st {
    std::condition_variable wakeup;
    waiter_st* prev = nullptr;
    waiter_st* next = nullptr;
    bool woken = false;
    int* unacknowledged = nullptr;  // the signaller's count of woken waiters still inside (Notify: none)
};

win_condition_ct::~win_condition_ct() = default;

// Needs m_lock; where a neighbour is missing, the head or tail pointer is moved instead.
void win_condition_ct::unlink(waiter_st* w) {
    (w->prev ? w->prev->next : m_head) = w->next;
    (w->next ? w->next->prev : m_tail) = w->prev;
    w->prev = w->next = nullptr;
}

void win_condition_ct::wake(waiter_st* w, int* unacknowledged) {
    unlink(w);
    w->woken = true;
    w->unacknowledged = unacknowledged;
    ++*unacknowledged;
    w->wakeup.notify_one();
}

void win_condition_ct::wait_acknowledged(std::unique_lock<std::mutex>& lock, const int& unacknowledged) {
    m_left.wait(lock, [&] { return unacknowledged == 0; });
}

int win_condition_ct::Signal() {
    std::unique_lock lock(m_lock);
    int unacknowledged = 0;
    if (m_head) {
        wake(m_head, &unacknowledged);
        wait_acknowledged(lock, unacknowledged);
    }
    return 0;
}

void win_condition_ct::Notify() {
    std::lock_guard lock(m_lock);
    if (!m_head) return;
    waiter_st* w = m_head;
    unlink(w);
    w->woken = true;
    // Notified under m_lock, so the waiter cannot return and destroy its record during the call.
    w->wakeup.notify_one();
}

int win_condition_ct::Broadcast() {
    std::unique_lock lock(m_lock);
    int unacknowledged = 0;
    while (m_head)
        wake(m_head, &unacknowledged);
    wait_acknowledged(lock, unacknowledged);
    return 0;
}

int win_condition_ct::Wait(sync_mutex_it* mutex) {
    return WaitTimeout(mutex, kInfinite);
}

int win_condition_ct::WaitTimeout(sync_mutex_it* mutex, unsigned milliseconds) {
    waiter_st self;
    std::unique_lock lock(m_lock);
    // Queued before the caller's mutex is released, so a signal sent by whoever takes that mutex
    // next finds this waiter.
    self.prev = m_tail;
    (m_tail ? m_tail->next : m_head) = &self;
    m_tail = &self;
    lock.unlock();
    if (mutex)
        mutex->Unlock();

    lock.lock();
    // A wake-up sent while the lock was free has already set the flag, so the wait returns without
    // sleeping.
    auto woken = [&] { return self.woken; };
    if (milliseconds == kInfinite)
        self.wakeup.wait(lock, woken);
    else
        self.wakeup.wait_for(lock, std::chrono::milliseconds(milliseconds), woken);

    int result = 0;
    // The flag decides, not the clock: a signal that came just as the time ran out still counts
    // and returns 0.
    if (self.woken) {
        if (self.unacknowledged && --*self.unacknowledged == 0) m_left.notify_all();
    } else {
        // Still queued, and self dies on return, so no signaller may find it afterwards.
        unlink(&self);
        result = 1;
    }
    lock.unlock();

    if (mutex)
        mutex->Lock();
    return result;
}

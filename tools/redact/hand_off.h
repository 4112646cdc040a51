// A bounded queue that hands frames from one stage of a run to the next (decoding, the work on
// the frame, encoding run on threads of their own). Any thread; m_mutex guards every member.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>

namespace qx_redact {

template <class T> class HandOff {
public:
    explicit HandOff(size_t capacity) : m_capacity(capacity) {}

    // Waits for room; false (and `value` dropped) once the queue is closed.
    bool push(T value) {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_room.wait(lock, [&] { return m_closed || m_items.size() < m_capacity; });
        if (m_closed) return false;
        m_items.push_back(std::move(value));
        m_item.notify_one();
        return true;
    }

    // Waits for an item; false once the queue is closed and empty.
    bool pop(T* value) {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_item.wait(lock, [&] { return m_closed || !m_items.empty(); });
        if (m_items.empty()) return false;
        *value = std::move(m_items.front());
        m_items.pop_front();
        m_room.notify_one();
        return true;
    }

    // Wakes every waiter; items already queued can still be taken.
    void close() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_closed = true;
        m_room.notify_all();
        m_item.notify_all();
    }

private:
    std::mutex m_mutex;
    // Each wakes one waiter per item or place, and every waiter when the queue closes.
    std::condition_variable m_room;  // an item was taken
    std::condition_variable m_item;  // an item came
    std::deque<T> m_items;
    size_t m_capacity;
    bool m_closed = false;
};

}  // namespace qx_redact

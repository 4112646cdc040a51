// Fixed ring of decoded-frame slots from a decoding thread to the player, with a seek by frame
// number that can return pictures already consumed but still held in their slots.
#pragma once

#include "frame_slot.h"
#include "packet_queue.h"
#include "sync/sync_condition.h"
#include "sync/sync_mutex.h"

#include <array>
#include <cstdint>
#include <functional>

// Hands a found picture to the player; returns the result of the copy (negative on failure).
using frame_delivery_fn = std::function<int(frame_slot_st& slot)>;

// Written by one decoding thread (frame_queue_peek_writable, push); read by the player and by
// the writer itself when it drops the oldest frame of a full queue (next, qx_frame_queue_seek).
// m_mutex guards the read and write positions, the size, the shown flag, the capacity, the ring
// order and the delivering marks; slot contents between the read and the write position are
// written before push and only read afterwards.
class frame_queue_ct {
public:
    static constexpr int kMaxSlots = 16;

    frame_queue_ct() = default;
    ~frame_queue_ct();
    frame_queue_ct(const frame_queue_ct&) = delete;
    frame_queue_ct& operator=(const frame_queue_ct&) = delete;

    // Binds the queue to the packet queue that feeds it (its abort ends waits) and allocates a
    // frame for each of min(max_size, 16) slots. 0, or -12 (AVERROR(ENOMEM)).
    int init(packet_queue_ct* pktq, int max_size, int keep_last);

    // Blocks while every slot is queued (or the slot at the write position is being delivered),
    // sending one line to the debug channel per wait. Null once the feeding packet queue is
    // aborted, else the slot to fill; the caller fills it without the lock, then calls push().
    frame_slot_st* frame_queue_peek_writable();
    void push();
    // Consumes the slot at the read position. With keep-last, the first call only marks it shown.
    void next();
    frame_slot_st* peek();       // the next slot to show
    frame_slot_st* peek_next();  // the one after it
    frame_slot_st* peek_last();  // the slot at the read position
    int nb_remaining();          // queued slots not yet shown
    // Position of the shown slot when it carries the feeding queue's current serial, else -1.
    int64_t last_pos();
    // Wakes a writer blocked in frame_queue_peek_writable (shutdown).
    void signal();

    // Raises the capacity so that the slots' pictures of width x height (24-bit BGR, rows rounded
    // up to an even byte count) stay within a 1 GiB budget, at most 16 slots. Never lowers it.
    // Returns the capacity, or -12 when a frame cannot be allocated (capacity unchanged).
    int raise_capacity_for_pictures(int width, int height);

    // Finds frame `target` among the held slots of `delivered_serial`: rolls back over consumed
    // slots still held behind the read position, or skips forward consuming queued slots, or
    // takes the slot consumed last. Runs the delivery step on a found slot (after the lock is
    // released; the writer does not refill the slot meanwhile) and returns it; null when the frame
    // is not held with that serial. Once the call returned the writer may refill the slot: the
    // frame that was delivered is `target`.
    frame_slot_st* qx_frame_queue_seek(int target, int delivered_serial);

    // Installed before the writer starts; called by qx_frame_queue_seek with the found slot.
    void set_delivery(frame_delivery_fn deliver) { m_deliver = std::move(deliver); }

    // State for reports and tests, read under the lock.
    int capacity();
    int size();
    int rindex();
    int windex();
    bool shown();
    frame_slot_st* slot_at(int ring_position);  // null outside the capacity

    sync_mutex_it& mutex() { return m_mutex; }       // for work on a slot's picture under the lock
    win_condition_ct& condition() { return m_cond; } // signalled by push, next and signal

private:
    frame_slot_st& at(int position) { return m_slots[m_order[position]]; }
    int wrap(int position) const { return (position + m_max_size) % m_max_size; }
    void release_contents(frame_slot_st& slot);
    void next_locked();
    frame_slot_st* find_locked(int target, int delivered_serial);
    int deliver(frame_slot_st* slot);

    std::array<frame_slot_st, kMaxSlots> m_slots;
    // Ring position -> slot. Raising the capacity reorders this table, never the slots, so a slot
    // pointer held by the writer or a delivery stays valid.
    std::array<int, kMaxSlots> m_order{};
    std::array<int, kMaxSlots> m_delivering{};  // by slot: deliveries copying from it
    int m_rindex = 0;
    int m_windex = 0;
    int m_size = 0;
    int m_max_size = 0;
    int m_keep_last = 0;
    int m_rindex_shown = 0;
    wcs_mutex_ct m_mutex;
    win_condition_ct m_cond;
    packet_queue_ct* m_pktq = nullptr;  // not owned
    frame_delivery_fn m_deliver;
};

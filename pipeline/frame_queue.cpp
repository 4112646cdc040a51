#include "frame_queue.h"

#include <qx/support/debug_channel.h>

#include <algorithm>
#include <cstdio>
#include <numeric>

namespace {

// Pictures kept for roll back stay within this budget.
constexpr int64_t kPictureBudgetBytes = int64_t(1) << 30;
// Allowance per picture besides its pixels (descriptor and bookkeeping).
constexpr int64_t kPictureOverheadBytes = 120;

}  // namespace

frame_queue_ct::~frame_queue_ct() {
    for (frame_slot_st& slot : m_slots)
        avsubtitle_free(&slot.sub);
}

int frame_queue_ct::init(packet_queue_ct* pktq, int max_size, int keep_last) {
    sync_lock_guard hold(m_mutex);
    for (frame_slot_st& slot : m_slots) {
        avsubtitle_free(&slot.sub);
        slot = frame_slot_st{};
    }
    std::iota(m_order.begin(), m_order.end(), 0);
    m_delivering.fill(0);
    m_rindex = m_windex = m_size = m_rindex_shown = 0;
    m_pktq = pktq;
    m_max_size = std::clamp(max_size, 1, kMaxSlots);
    m_keep_last = keep_last != 0;
    for (int i = 0; i < m_max_size; ++i) {
        m_slots[i].frame.reset(av_frame_alloc());
        if (!m_slots[i].frame)
            return AVERROR(ENOMEM);
    }
    return 0;
}

frame_slot_st* frame_queue_ct::frame_queue_peek_writable() {
    sync_lock_guard hold(m_mutex);
    while ((m_size >= m_max_size || m_delivering[m_order[m_windex]] > 0) && !m_pktq->aborted()) {
        char line[96];
        std::snprintf(line, sizeof line, "frame_queue_peek_writable(wi=%d, sz=%d) fq->cond->Wait()\r\n",
                      m_windex, m_size);
        QXL_DebugOutputA(line);
        m_cond.Wait(&m_mutex);
    }
    if (m_pktq->aborted())
        return nullptr;
    return &at(m_windex);
}

void frame_queue_ct::push() {
    sync_lock_guard hold(m_mutex);
    m_windex = wrap(m_windex + 1);
    ++m_size;
    m_cond.Signal();
}

void frame_queue_ct::release_contents(frame_slot_st& slot) {
    const bool delivering = m_delivering[&slot - m_slots.data()] > 0;
    // An unconverted picture still needs its frame; so does a slot a delivery may convert.
    if (!delivering && (!slot.picture || slot.converted))
        av_frame_unref(slot.frame.get());
    avsubtitle_free(&slot.sub);
}

void frame_queue_ct::next() {
    sync_lock_guard hold(m_mutex);
    next_locked();
}

void frame_queue_ct::next_locked() {
    if (m_keep_last && !m_rindex_shown) {
        m_rindex_shown = 1;
        return;
    }
    release_contents(at(m_rindex));
    m_rindex = wrap(m_rindex + 1);
    --m_size;
    m_cond.Signal();
}

frame_slot_st* frame_queue_ct::peek() {
    sync_lock_guard hold(m_mutex);
    return &at(wrap(m_rindex + m_rindex_shown));
}

frame_slot_st* frame_queue_ct::peek_next() {
    sync_lock_guard hold(m_mutex);
    return &at(wrap(m_rindex + m_rindex_shown + 1));
}

frame_slot_st* frame_queue_ct::peek_last() {
    sync_lock_guard hold(m_mutex);
    return &at(m_rindex);
}

int frame_queue_ct::nb_remaining() {
    sync_lock_guard hold(m_mutex);
    return m_size - m_rindex_shown;
}

int64_t frame_queue_ct::last_pos() {
    sync_lock_guard hold(m_mutex);
    const frame_slot_st& slot = at(m_rindex);
    return m_rindex_shown && slot.serial == m_pktq->serial() ? slot.pos : -1;
}

void frame_queue_ct::signal() {
    sync_lock_guard hold(m_mutex);
    m_cond.Signal();
}

int frame_queue_ct::raise_capacity_for_pictures(int width, int height) {
    if (width <= 0 || height <= 0)
        return capacity();
    const int64_t row_bytes = (3 * int64_t(width) + 1) & ~int64_t(1);
    const int64_t picture_bytes = row_bytes * height + kPictureOverheadBytes;
    const int wanted = int(std::min<int64_t>(kMaxSlots, kPictureBudgetBytes / picture_bytes));

    sync_lock_guard hold(m_mutex);
    if (wanted <= m_max_size)
        return m_max_size;
    // Ring positions at or above the capacity have never been reordered: they map to themselves.
    for (int i = m_max_size; i < wanted; ++i) {
        if (!m_slots[i].frame)
            m_slots[i].frame.reset(av_frame_alloc());
        if (!m_slots[i].frame)
            return AVERROR(ENOMEM);
    }
    // Put the new slots right after the newest queued slot, keeping the ring's order: when slots
    // are free, after the write position (the writer may be filling that slot, so it stays the
    // write position); when every slot is queued, between the newest and the oldest. The slots
    // held behind the read position for roll back stay just behind it.
    const int first = m_size < m_max_size ? wrap(m_windex + 1) : m_windex;
    std::rotate(m_order.begin(), m_order.begin() + first, m_order.begin() + m_max_size);
    m_windex = wrap(m_windex - first);
    if (m_size == m_max_size)
        m_windex = m_max_size;
    m_rindex = (m_windex - m_size + wanted) % wanted;
    m_max_size = wanted;
    m_cond.Signal();
    return m_max_size;
}

int frame_queue_ct::deliver(frame_slot_st* slot) {
    const int result = m_deliver ? m_deliver(*slot) : -1;
    sync_lock_guard hold(m_mutex);
    --m_delivering[slot - m_slots.data()];
    m_cond.Signal();
    return result;
}

frame_slot_st* frame_queue_ct::find_locked(int target, int delivered_serial) {
    // Serials only grow: queued frames decoded before the seek that gave the shown picture can no
    // longer be asked for, and frames of its serial may queue behind them.
    while (m_size - m_rindex_shown > 0 && at(wrap(m_rindex + m_rindex_shown)).serial < delivered_serial) next_locked();
    const int remaining = m_size - m_rindex_shown;
    // Consumed slots that may be walked: every free one but the slot at the write position.
    const int walkable = m_max_size - m_size - 1;
    if (remaining <= 0 && walkable < 1)
        return nullptr;
    const frame_slot_st& current = at(wrap(m_rindex + m_rindex_shown - (remaining > 0 ? 0 : 1)));

    if (target < current.fno) {
        m_rindex_shown = 0;
        for (int walked = 1; walked <= walkable; ++walked) {
            frame_slot_st& slot = at(wrap(m_rindex - walked));
            if (slot.serial != delivered_serial || slot.fno < 0)
                return nullptr;
            if (slot.fno == target) {
                m_size += walked;
                m_rindex = wrap(m_rindex - walked);
                return &slot;
            }
        }
        return nullptr;
    }
    if (remaining > 0) {
        while (m_size - m_rindex_shown > 0) {
            frame_slot_st& slot = at(wrap(m_rindex + m_rindex_shown));
            if (slot.serial != delivered_serial)
                return nullptr;
            if (slot.fno == target)
                return &slot;
            next_locked();
        }
        return nullptr;
    }
    return current.fno == target ? &at(wrap(m_rindex + m_rindex_shown - 1)) : nullptr;
}

frame_slot_st* frame_queue_ct::qx_frame_queue_seek(int target, int delivered_serial) {
    frame_slot_st* found;
    {
        sync_lock_guard hold(m_mutex);
        found = find_locked(target, delivered_serial);
        if (!found)
            return nullptr;
        // The writer must not refill the slot while the delivery copies from it. The caller's and
        // the video thread's seeks may deliver the same slot at once: the mark counts them.
        ++m_delivering[found - m_slots.data()];
    }
    deliver(found);
    return found;
}

int frame_queue_ct::capacity() {
    sync_lock_guard hold(m_mutex);
    return m_max_size;
}

int frame_queue_ct::size() {
    sync_lock_guard hold(m_mutex);
    return m_size;
}

int frame_queue_ct::rindex() {
    sync_lock_guard hold(m_mutex);
    return m_rindex;
}

int frame_queue_ct::windex() {
    sync_lock_guard hold(m_mutex);
    return m_windex;
}

bool frame_queue_ct::shown() {
    sync_lock_guard hold(m_mutex);
    return m_rindex_shown != 0;
}

frame_slot_st* frame_queue_ct::slot_at(int ring_position) {
    sync_lock_guard hold(m_mutex);
    return ring_position >= 0 && ring_position < m_max_size ? &at(ring_position) : nullptr;
}

/*
 * Holds one seek that goes from posted to taken to done, with a count of posts to tell a finished
 * seek from a newer one.
 */
#include "seek_request.h"

bool seek_request_ct::post(const seek_st& seek, bool replace) {
    // stream_seek calls this with mutex() already held, so the lock has to be recursive.
    sync_lock_guard hold(m_lock);
    if (m_pending && !replace) return false;
    m_seek = seek;
    m_pending = true;
    // Lets take() hand out a replacement even while the older seek is still being carried out.
    m_taken = false;
    ++m_posted;
    return true;
}

bool seek_request_ct::take(seek_st* out) {
    sync_lock_guard hold(m_lock);
    if (!m_pending || m_taken) return false;
    *out = m_seek;
    m_taken = true;
    m_takenAs = m_posted;
    return true;
}

void seek_request_ct::done() {
    sync_lock_guard hold(m_lock);
    if (m_posted != m_takenAs) return;  // replaced meanwhile: the newer seek is still to come
    m_pending = false;
    m_taken = false;
}

void seek_request_ct::cancel_frame_seek() {
    sync_lock_guard hold(m_lock);
    if (m_pending && !m_taken && m_seek.forFrame) m_pending = false;
}

bool seek_request_ct::pending() {
    sync_lock_guard hold(m_lock);
    return m_pending;
}

bool seek_request_ct::frame_seek_pending() {
    sync_lock_guard hold(m_lock);
    return m_pending && m_seek.forFrame;
}

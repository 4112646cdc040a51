// Seeking by frame number: the picture at hand, decoding forward, or a seek to a key frame.
#include "ffplay.h"
#include "seek_plan.h"

#include <algorithm>
#include <climits>

int ffplay::index_progress() {
    const int state = m_indexState.load();
    return m_indexInUse.load() && state >= 0 ? state : -m_frameCount.load();
}

int ffplay::read_ahead(stream_state_st* is) {
    // Frames decoded ahead stay queued only while less than half the ring holds unread pictures.
    constexpr int kReadAheadFrames = 8;
    return m_sequential.load() ? std::max(0, std::min(kReadAheadFrames, is->pictq.capacity() / 2 - 1)) : 0;
}

int ffplay::refill_mark(stream_state_st* is) {
    // Woken only when half the frames read ahead are taken, the decoder works in runs instead of a
    // frame per request.
    const int ahead = read_ahead(is);
    return ahead > 1 ? ahead / 2 : ahead;
}

int ffplay::index_capacity_bound() const {
    // An ".idx" may correct the container's count, not multiply it; without a count, only the
    // index's own growth bounds it.
    if (m_containerCount <= 1) return qx_frmVtr_ct::kMaxFrames / 4;
    const int64_t count = m_containerCount;
    return static_cast<int>(std::min<int64_t>(qx_frmVtr_ct::kMaxFrames, std::max(2 * count, count + 1000)));
}

int64_t ffplay::frame_to_microseconds(int n) {
    stream_state_st* is = m_is;
    const int count = m_frameCount.load();
    if (is->seekByBytes && count > 0) return av_rescale(m_fileSize, n, count);
    // Time stamps of the demuxer count from the stream's start, not from 0.
    const int64_t start = is->ic->start_time != AV_NOPTS_VALUE ? is->ic->start_time : 0;
    if (is->videoSt) return start + av_rescale(int64_t(n) * 1000000, m_frameRate.den, m_frameRate.num);
    return count > 0 ? start + av_rescale(is->ic->duration, n, count) : start;
}

int64_t ffplay::seek_position(int n) {
    if (n <= 0) return 0;
    qx_frmVtr_ct* index = m_indexInUse.load();
    const int progress = index_progress();
    if (index && (progress < 0 || n <= progress)) {
        qx_frmEntry_st e;
        if (index->entry(n, &e) && e.key != -1 && e.seekKey != AV_NOPTS_VALUE) return std::max<int64_t>(0, e.seekKey);
    }
    return std::max<int64_t>(0, frame_to_microseconds(n));
}

bool ffplay::count_final() {
    return !m_indexInUse.load() || m_indexState.load() < 0;
}

int ffplay::last_frame_bound() {
    const int count = m_frameCount.load();
    if (count_final()) return count > 0 ? count - 1 : INT_MAX;
    // Until the index reaches the end of the stream the container's count is only a claim, and an
    // understated one must not hide the frames after it.
    return std::max(count - 1, qx_frmVtr_ct::kMaxFrames - 1);
}

int ffplay::seek_by_frame_number(int n, bool notify) {
    stream_state_st* is = m_is;
    if (!is || !is->ic) return kPlayNotOpen;
    sync_lock_guard hold(m_planLock);
    const int old = m_seekTarget.load();
    if (!notify && is->seek.frame_seek_pending()) return old;  // a newer request's seek comes first
    n = std::clamp(n, 0, last_frame_bound());
    if (notify) m_sequential = n == m_requested.exchange(n) + 1;
    if (notify && n == m_display.load()) {
        // Already in the output picture: a seek still pending for an earlier request is of no use
        // now. A seek the index needs (resuming or rebuilding it) stays.
        cancel_frame_seek(is);
        return old;
    }
    if (notify) {
        int deliveredSerial;
        {
            sync_lock_guard hold(m_deliveryLock);
            deliveredSerial = m_curSerial;
        }
        if (is->pictq.qx_frame_queue_seek(n, deliveredSerial)) {
            cancel_frame_seek(is);
            m_seekTarget = n;
            // Reading in sequence: the decoder stays ahead of the reader.
            if (is->paused.load() && m_state.load() == QX_PLAY_PAUSED && m_decoded.load() < n + refill_mark(is)) {
                m_state = QX_PLAY_RUNNING;
                toggle_pause(is, false);
            }
            return n;
        }
    }

    // A seek still pending (an earlier request's, or the index's) moves the decoder: this request
    // replaces it with its own.
    const seek_plan_st plan = plan_frame_seek(n, m_decoded.load(), m_keyInterval.load(), index_progress(),
                                              m_indexInUse.load(), seek_pending(is));
    m_seekTarget = plan.target;
    if (!plan.seek) {
        if (m_state.load() == QX_PLAY_PAUSED) m_state = QX_PLAY_RUNNING;
        toggle_pause(is, false);
        is->continueReadThread.Notify();
        return plan.target;
    }
    const int target = std::max(0, plan.target);
    m_state = QX_PLAY_RUNNING;
    stream_seek(is, seek_position(target), is->seekByBytes, target == 0, false, true);
    toggle_pause(is, false);
    is->continueReadThread.Notify();
    return old;
}

bool ffplay::seek_back_for(stream_state_st* is, int target, int serial, int back) {
    sync_lock_guard hold(m_planLock);
    if (m_seekTarget.load() != target || serial != is->videoq.serial() || seek_pending(is)) return false;
    seek_by_frame_number(back, false);
    return true;
}

void ffplay::resume_indexing() {
    stream_state_st* is = m_is;
    qx_frmVtr_ct* index = m_indexInUse.load();
    if (!is || !index) return;
    sync_lock_guard hold(m_planLock);
    if (seek_pending(is)) return;  // a request's seek is to come first; the index goes on after it
    // From where the index is known good (entries from the file beyond that are still to be
    // checked), and from the key frame before the last one known: a byte seek to a key frame just
    // before the end of a cut file may give no frame at all, and the index would never end.
    const int state = m_indexState.load();
    const int known = state >= 0 ? std::min(state, index->last()) : index->last();
    const int i = index->last_key_at_or_before(std::max(0, known - 1));
    qx_frmEntry_st e;
    const bool haveKey = i > 0 && index->entry(i, &e) && e.seekKey != AV_NOPTS_VALUE;
    m_seekTarget = std::max(0, i);
    // Set before the seek: the video thread, once it lands, must not pause as a reader's decoder.
    m_state = QX_PLAY_INDEXING;
    stream_seek(is, haveKey ? e.seekKey : 0, is->seekByBytes, !haveKey);
    toggle_pause(is, false);
    is->continueReadThread.Notify();
}

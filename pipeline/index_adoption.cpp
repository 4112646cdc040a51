// The frame index as outside input: an ".idx" file beside the media (or the table from the packets
// when there is none) is relied on only where the media confirms it, and the frame count becomes
// final only at the end of the stream.
#include "ffplay.h"

#include <qx/support/trace.h>

#include <algorithm>

int ffplay::index_start_capacity() const {
    const int count = m_containerCount;
    return count > 1 ? std::min(count, kIndexStartCapacity) : kIndexStartCapacity;
}

bool ffplay::finish_indexing(stream_state_st* is) {
    qx_frmVtr_ct* index = m_indexInUse.load();
    const int decoded = m_decoded.load();
    if (!index || m_indexState.load() < 0 || decoded < 0) return true;
    // An index from the file that goes on past the end of the stream is not this media's.
    if (m_indexLoadedLast.load() > decoded && index->last() > decoded) {
        // An end reached while a newer seek is to come closes a decode whose frames were given up
        // for that seek: it says nothing of where the stream ends.
        if (seek_pending(is)) return true;
        // A table from the packets is checked once more from its last key frame before it is
        // refuted.
        packet_scanner_ct* scan = is->packetScan.get();
        if (!scan || !scan->adopted() || scan->note_early_end() > 1) return false;
        resume_indexing();
        return true;
    }
    if (index->last() != decoded) return true;
    const int count = decoded + 1;
    index->resize(count);
    m_frameCount = count;
    m_indexState = -count;
    // A request past the end that the count now shows gets the last frame, as any request would.
    int requested = m_requested.load();
    const bool beyond = requested > count - 1 && m_requested.compare_exchange_strong(requested, count - 1);
    const bool checked = m_indexLoadedLast.load() >= 0;
    if (m_state.load() == QX_PLAY_INDEXING || m_state.load() == QX_PLAY_PROBING)
        m_state = m_display.load() == m_requested.load() ? QX_PLAY_PAUSED : QX_PLAY_RUNNING;
    if (m_state.load() == QX_PLAY_PAUSED) is->paused = 1;
    QXL_TraceA(nullptr, 0, "ffplay.index(%s) complete: %d frames\r\n", is->filename.c_str(), count);
    if (beyond) {
        seek_by_frame_number(count - 1, false);
    } else if (checked && m_requested.load() == 0 && !seek_pending(is)) {
        // The check of the file's index ran to the end while the caller still holds frame 0: back
        // to the start, where a player that opens sits and reads ahead.
        m_seekTarget = 0;
        m_state = QX_PLAY_RUNNING;
        stream_seek(is, 0, is->seekByBytes, true);
        toggle_pause(is, false);
    }
    return true;
}

bool ffplay::index_after_unnumbered_end(stream_state_st* is, int resumes) {
    // A seek to come moves the decoder anyway; a complete index needs nothing more.
    if (seek_pending(is) || !m_indexInUse.load() || m_indexState.load() < 0) return false;
    // Landings that cannot be numbered (frames without time stamps) would end the same way again:
    // from the start, the first frame is frame 0 by definition.
    constexpr int kResumesBeforeRewind = 2;
    if (resumes < kResumesBeforeRewind) {
        resume_indexing();
        return true;
    }
    sync_lock_guard hold(m_planLock);
    m_seekTarget = 0;
    m_state = QX_PLAY_INDEXING;
    stream_seek(is, 0, is->seekByBytes, true);
    toggle_pause(is, false);
    return true;
}

void ffplay::adopt_index_file(stream_state_st* is, int loaded, int own) {
    qx_frmVtr_ct* index = m_indexInUse.load();
    if (loaded <= 0) {
        if (loaded == -3) QXL_TraceA(nullptr, 0, "ffplay.index(%s): refused, rebuilding\r\n", m_indexPath.c_str());
        drop_loaded_index(own);
        start_packet_scan(is);
        return;
    }
    const int capacity = index->capacity();
    const bool complete = index->last() == capacity - 1;
    // A partial index is for the count the container claims; any index must say where each frame
    // is, within the media (a stale index of a file cut shorter points past its end).
    const bool fits = (complete || capacity == m_containerCount) && index->checkable_after(own, m_fileSize);
    if (!fits) {
        QXL_TraceA(nullptr, 0, "ffplay.index(%s): %d frames, does not fit the media: rebuilding\r\n",
                   m_indexPath.c_str(), capacity);
        drop_loaded_index(own);
        start_packet_scan(is);
        return;
    }
    m_indexLoadedLast = loaded;
    const int interval = std::max(m_keyInterval.load(), index->interval());
    m_keyInterval = interval > 0 ? interval : capacity;
    if (!complete) return;  // checked frame by frame as the decode from the start passes it
    // A complete index is checked where it ends: decoding from its last key frame to the end of the
    // stream confirms its last entries and the count, or shows that the stream ends elsewhere.
    m_frameCount = capacity;
    m_indexState = loaded;
    resume_indexing();
}

void ffplay::drop_loaded_index(int own) {
    qx_frmVtr_ct* index = m_indexInUse.load();
    index->forget_after(own);
    index->resize(index_start_capacity());
    m_frameCount = m_containerCount;
    m_indexLoadedLast = -1;
    m_indexState = std::max(0, index->last());
}

void ffplay::refute_loaded_index(stream_state_st* is, const char* why, int frame) {
    QXL_TraceA(nullptr, 0, "ffplay.index(%s): %s at frame %d: rebuilding\r\n", m_indexPath.c_str(), why, frame);
    drop_loaded_index(-1);
    if (is->packetScan) is->packetScan->set_adopted(false);  // numbered by decoding from now on
    m_decoded = -1;
    m_seekTarget = 0;
    m_state = QX_PLAY_INDEXING;
    stream_seek(is, 0, false, true, true);
}

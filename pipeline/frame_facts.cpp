// Facts of single frames from the index, for hosts that want more than the picture.
#include "ffplay.h"

#include <limits>

bool ffplay_ct::FrameFacts(int n, bool* key, double* seconds) {
    stream_state_st* is = m_is.load();
    if (!is || !is->videoSt || n < 0) return false;
    qx_frmVtr_ct* index = m_indexInUse.load();
    if (!index) {
        // A stream of key frames only (one frame included) keeps no index: seeks go straight to
        // the frame, and no time stamps are kept.
        if (m_keyInterval.load() != 1 || n >= m_frameCount.load()) return false;
        *key = true;
        *seconds = n == 0 ? 0.0 : std::numeric_limits<double>::quiet_NaN();
        return true;
    }
    qx_frmEntry_st first{}, entry{};
    if (!index->entry(0, &first) || !index->entry(n, &entry) || entry.key < 0) return false;
    *key = entry.key == 1;
    const bool timed = first.pts != AV_NOPTS_VALUE && entry.pts != AV_NOPTS_VALUE;
    *seconds = timed ? av_q2d(is->videoSt->time_base) * static_cast<double>(entry.pts - first.pts)
                     : std::numeric_limits<double>::quiet_NaN();
    return true;
}

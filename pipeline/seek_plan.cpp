#include "seek_plan.h"

#include "frame_index.h"

int key_frame_at_or_before(int n, int interval, int progress, qx_frmVtr_ct* index) {
    if (interval <= 1 || n < 0) return n < 0 ? -1 : n;
    if (!index || (progress >= 0 && progress < n)) return n - n % interval;
    // Frames the index has not recorded yet stop the walk where they start.
    const int last = index->last();
    if (n > last) return n;
    return index->last_key_at_or_before(n);
}

seek_plan_st plan_frame_seek(int n, int decoded, int interval, int progress, qx_frmVtr_ct* index) {
    if (interval <= 1) return {true, n};
    if (n > decoded) {
        const int reach = progress >= 0 && n > progress ? progress : n;
        const int key = key_frame_at_or_before(reach, interval, progress, index);
        if (decoded >= key) return {false, n};
        const int keyBefore = key_frame_at_or_before(key - 1, interval, progress, index);
        if (decoded > keyBefore && key - decoded < kDecodeForwardFrames) return {false, n};
        return {true, key};
    }
    return {true, key_frame_at_or_before(n, interval, progress, index)};
}

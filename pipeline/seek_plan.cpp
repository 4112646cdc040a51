#include "seek_plan.h"

#include "frame_index.h"

int key_frame_at_or_before(int n, int interval, int progress, qx_frmVtr_ct* index) {
    if (n < 0) return -1;
    if (interval == 1) return n;
    if (index && (progress < 0 || n <= progress) && n <= index->last()) return index->last_key_at_or_before(n);
    // Beyond what the index knows: key frames assumed every `interval` frames from frame 0.
    return interval > 1 ? n - n % interval : n;
}

seek_plan_st plan_frame_seek(int n, int decoded, int interval, int progress, qx_frmVtr_ct* index, bool moving) {
    if (moving) decoded = -1;
    // While the index is being built, a seek must stay within it: frames past it can only be
    // numbered by counting forward from a frame the index knows.
    const bool building = index && progress >= 0;
    if (!building && interval <= 1) {
        // Every frame can be sought, but the next few are cheaper to decode.
        if (!moving && n > decoded && n - decoded < kDecodeForwardFrames) return {false, n};
        return {true, n};
    }
    if (n > decoded) {
        const int reach = progress >= 0 && n > progress ? progress : n;
        const int key = key_frame_at_or_before(reach, interval, progress, index);
        if (decoded >= key && !moving) return {false, n};
        const int keyBefore = key_frame_at_or_before(key - 1, interval, progress, index);
        if (decoded > keyBefore && key - decoded < kDecodeForwardFrames) return {false, n};
        return {true, key};
    }
    return {true, key_frame_at_or_before(n, interval, progress, index)};
}

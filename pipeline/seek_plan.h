// The seek-or-decode-forward decision of a request by frame number, apart from the threads that
// carry it out, so that it can be checked as a table.
#pragma once

class qx_frmVtr_ct;

// Decoding within this many frames past the key frame before the target is cheaper than seeking.
constexpr int kDecodeForwardFrames = 10;

// The last key frame at or before n. With an interval of 1 or less every frame is one (n). Beyond
// an index still being built (progress >= 0 and below n), or without an index, key frames are
// assumed every `interval` frames from frame 0. -1 when the index has no key frame down to 0.
int key_frame_at_or_before(int n, int interval, int progress, qx_frmVtr_ct* index);

struct seek_plan_st {
    bool seek;   // true: seek to `target`'s key frame; false: decode forward to the request
    int target;  // frame the seek aims at, or the request itself when decoding forward
};

// What reaching frame `n` (already clamped to the file) takes when `decoded` is the last frame out
// of the decoder and `progress` is the index progress (>= 0: index complete up to that frame).
seek_plan_st plan_frame_seek(int n, int decoded, int interval, int progress, qx_frmVtr_ct* index);

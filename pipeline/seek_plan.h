// The seek-or-decode-forward decision of a request by frame number, apart from the threads that
// carry it out, so that it can be checked as a table.
#pragma once

class qx_frmVtr_ct;

// Decoding within this many frames past the key frame before the target is cheaper than seeking.
constexpr int kDecodeForwardFrames = 10;

// The last key frame at or before n: from the index where it reaches n, else assuming key frames
// every `interval` frames from frame 0 (n itself for an interval of 1 or one not yet measured).
// -1 for a negative n or when the index has no key frame down to 0.
int key_frame_at_or_before(int n, int interval, int progress, qx_frmVtr_ct* index);

struct seek_plan_st {
    bool seek;   // true: seek to `target`'s key frame; false: decode forward to the request
    int target;  // frame the seek aims at, or the request itself when decoding forward
};

// What reaching frame `n` (already clamped to the file) takes when `decoded` is the last frame out
// of the decoder and `progress` is the index progress (>= 0: the index is being built and knows
// every frame up to that one; negative: complete or none). A seek never aims past an index that is
// being built; frames beyond it are reached by decoding forward. `moving`: a seek not yet carried
// out will take the decoder elsewhere, so `decoded` says nothing and the plan always seeks.
seek_plan_st plan_frame_seek(int n, int decoded, int interval, int progress, qx_frmVtr_ct* index, bool moving);

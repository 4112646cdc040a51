// The key-frame index: one entry per frame number, built while the file is decoded once from start
// to end, and kept beside the media file as "<media>.idx" so that later opens only read it.
#pragma once

#include "sync/sync_mutex.h"

#include <cstdint>
#include <string>
#include <vector>

// What the index knows about one frame. An entry never recorded holds {-1, 0, NOPTS, NOPTS}.
struct qx_frmEntry_st {
    int32_t key = -1;        // 1 key frame, 0 other frame, -1 not recorded
    int64_t pos = 0;         // file position of a packet of this frame (-1 unknown)
    int64_t pts = INT64_MIN; // presentation time stamp, video stream time base (AV_NOPTS_VALUE: none)
    int64_t seekKey = INT64_MIN; // what a seek uses to reach this frame: pts in microseconds of
                                 // the last key frame at or before it, or its byte position
};

// Used by the video thread (record, load, refine), the caller's thread (seek decisions) and the
// stream close (save, after the video thread has stopped). The inherited lock guards every field.
class qx_frmVtr_ct : public wcs_mutex_ct {
public:
    // Capacity refused when loading (more frames than any file of ours could hold in memory).
    static constexpr int kMaxFrames = 1 << 22;

    qx_frmVtr_ct() = default;
    ~qx_frmVtr_ct() override = default;

    // Keeps the first min(n, capacity) entries, new ones not recorded; `last` is cut to n - 1.
    // Returns 0, or -22 for n outside 0..kMaxFrames, -12 without memory (index unchanged).
    int resize(int n);
    // Forgets every entry (capacity stays) and the interval found by load.
    void clear();
    // Forgets the entries after i (all for a negative i) and the interval found by load.
    void forget_after(int i);
    // True when every recorded entry after i says where its frame is (a pts or a position) and
    // no position lies at or past `fileSize` (when that is known, above 0).
    bool checkable_after(int i, int64_t fileSize);
    // Records entry i (ignored outside the capacity); `last` grows when i extends the gapless run.
    // Returns `last`.
    int record(int i, bool key, int64_t pos, int64_t pts, int64_t seekKey);
    // Copy of entry i; false outside the capacity.
    bool entry(int i, qx_frmEntry_st* out);

    // The frame number whose pts (mode 0) or position (mode 2) is the greatest not above `value`,
    // searched from `estimate` within the recorded run. 0 without a run or for a negative estimate;
    // last + 1 when value lies beyond the recorded run (a frame the index does not reach yet).
    int refine(int estimate, int64_t value, int mode);
    // The last key frame at or before i (i outside 0..last counts as last); -1 when none.
    int last_key_at_or_before(int i);

    // Writes the index file to a temporary beside `path` and renames it into place, so readers
    // never see a torn file. The file ends before the first entry whose steps from the one before
    // do not fit a record. Returns the last entry written, or -1 when the file cannot be written.
    int save(const std::string& path);
    // Continues this index (whose entry 0 the decoder has recorded) from the file `path`:
    //  -1 missing file or foreign signature; -2 older signature, or nothing recorded here yet;
    //  -3 refused: header counts that do not fit the file's size, the bound `maxCapacity`
    //     (and kMaxFrames) or each other. Else the last entry number now in the index.
    // Entries recorded here are kept; the file's entries beyond them are added, up to one that
    // a file of the current signature could not hold (left for the decoder to record).
    int load(const std::string& path, int maxCapacity);

    int capacity();
    int last();
    int interval();  // largest key-frame distance found by load (-1 none)

private:
    int last_key_locked(int i) const;

    std::vector<qx_frmEntry_st> m_entries;  // capacity = size()
    int m_last = -1;
    int m_interval = -1;
    char m_signature[16] = {};
};

// The seek-or-decode-forward decisions of a request by frame number, as one table.
#include "frame_index.h"
#include "seek_plan.h"

#include <gtest/gtest.h>

#include <cstddef>

namespace {

// Key frames at 0 and every twelfth frame after it, recorded up to `last`.
void gop12_index(qx_frmVtr_ct& index, int frames, int last) {
    // The ASSERT returns from this helper only; the caller goes on with the failure recorded.
    ASSERT_EQ(index.resize(frames), 0);
    // The last argument is the key frame that frame i depends on: 41 - 41 % 12 = 36. Frames after
    // `last` stay unrecorded, as in an index still being built, and `last` must be below `frames`.
    for (int i = 0; i <= last; ++i) index.record(i, i % 12 == 0, i, i, i - i % 12);
}

// One request and the plan expected for it. An interval of -1 means unknown. A negative progress
// is a complete index of that many frames; a positive one is how far the building has come, and
// indexLast then has the same value.
struct plan_row {
    int decoded, request, interval, progress, indexLast;
    bool seek;
    int target;
    const char* what;
};

template <std::size_t N>
void expect_plans(const plan_row (&rows)[N], bool moving) {
    // Each row gets a new index, so that no row depends on the one before.
    for (const plan_row& r : rows) {
        qx_frmVtr_ct index;
        gop12_index(index, 300, r.indexLast);
        const seek_plan_st plan = plan_frame_seek(r.request, r.decoded, r.interval, r.progress, &index, moving);
        EXPECT_EQ(plan.seek, r.seek) << r.what;
        EXPECT_EQ(plan.target, r.target) << r.what;
    }
}

TEST(seek_plan_test, decides_between_seeking_and_decoding_forward) {
    // Where no seek is expected, the target is the request itself. Within the index the key before
    // the request's own key decides: for 50 that is 36, ahead of decoded frame 30, so a seek to 48
    // pays; for 49 it is again 36, but behind decoded frame 41, so decoding goes on.
    const plan_row rows[] = {
        {30, 35, 12, -300, 299, false, 35, "key 24 is behind decoded: decode on"},
        {30, 50, 12, -300, 299, true, 48, "key 48, the key before (36) is ahead of decoded"},
        {41, 49, 12, -300, 299, false, 49, "key 48 is 7 frames ahead and the key before is behind"},
        {41, 60, 12, -300, 299, true, 60, "key 60, the key before (48) is ahead"},
        {30, 20, 12, -300, 299, true, 12, "backwards: the key at or before"},
        {30, 30, 12, -300, 299, true, 24, "the frame just decoded again: from its key frame"},
        {30, 500, 12, 100, 100, true, 96, "beyond the index being built: its last key"},
        {98, 500, 12, 100, 100, false, 500, "beyond the index, already past its last key"},
        {-1, 0, 12, -300, 299, true, 0, "nothing decoded yet: from frame 0"},
        {5, 200, -1, -300, 299, true, 200, "interval unknown: straight to the frame"},
        {5, 200, 1, -300, 299, true, 200, "every frame a key frame"},
        {30, 31, 1, -300, 299, false, 31, "every frame a key frame, the next one: decode on"},
        {30, 30, 1, -300, 299, true, 30, "every frame a key frame, the same one again"},
        {5, 200, -1, 100, 100, true, 96, "interval unknown, index being built: its last key frame"},
        {98, 200, -1, 100, 100, false, 200, "interval unknown, past the index's last key: decode on"},
        {50, 20, -1, 100, 100, true, 12, "interval unknown, backwards within the index"},
    };
    expect_plans(rows, false);
}

// A seek still pending takes the decoder elsewhere: what it decoded last is no place to go on from.
TEST(seek_plan_test, a_pending_seek_makes_every_request_a_seek) {
    // All rows but the one with nothing decoded repeat a request that the table above answers by
    // decoding on. With `moving` set they become seeks, and the target falls back to a key frame:
    // 35 is reached from 24.
    const plan_row rows[] = {
        {30, 35, 12, -300, 299, true, 24, "key 24 is behind decoded: still from key 24"},
        {41, 49, 12, -300, 299, true, 48, "a few frames past decoded: from key 48"},
        {30, 31, 1, -300, 299, true, 31, "every frame a key frame, the next one: straight to it"},
        {-1, 5, 12, -300, 299, true, 0, "nothing decoded: from frame 0"},
        {98, 500, 12, 100, 100, true, 96, "beyond the index being built: never past its last key"},
    };
    expect_plans(rows, true);
}

TEST(seek_plan_test, key_frame_at_or_before_without_index_assumes_regular_key_frames) {
    // Without an index the interval alone is used: 47 - 47 % 12 = 36, and an interval of 1 makes
    // each frame its own key.
    EXPECT_EQ(key_frame_at_or_before(47, 12, -1, nullptr), 36);
    EXPECT_EQ(key_frame_at_or_before(47, 1, -1, nullptr), 47);
    qx_frmVtr_ct index;
    gop12_index(index, 300, 100);
    // Frame 150 is past the 100 recorded, so the regular interval is assumed again: 150 - 6 = 144.
    // This function does not hold back to the last recorded key, 96; plan_frame_seek does that in
    // the tables above.
    EXPECT_EQ(key_frame_at_or_before(150, 12, 100, &index), 144) << "beyond the index being built";
    EXPECT_EQ(key_frame_at_or_before(47, 12, 100, &index), 36);
}

}  // namespace

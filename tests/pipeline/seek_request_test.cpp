// The pending seek between the threads that ask for seeks and the read thread that carries them out.
#include "seek_request.h"

#include <gtest/gtest.h>

namespace {

seek_st seek_to(int64_t pos, bool forFrame) { return seek_st{0, pos, false, forFrame}; }

// The read thread's turn: the seek it takes, or -1 when none is pending.
int64_t carry_out(seek_request_ct& r) {
    seek_st s;
    if (!r.take(&s)) return -1;
    r.done();
    return s.pos;
}

TEST(seek_request_test, a_seek_posted_while_another_is_carried_out_comes_next) {
    seek_request_ct r;
    ASSERT_TRUE(r.post(seek_to(100, true), false));
    seek_st taken;
    ASSERT_TRUE(r.take(&taken));
    EXPECT_EQ(taken.pos, 100);
    ASSERT_TRUE(r.post(seek_to(200, false), true));  // the index's rebuild replaces it meanwhile
    r.done();
    EXPECT_TRUE(r.pending()) << "finishing the older seek must not drop the newer one";
    EXPECT_EQ(carry_out(r), 200);
    EXPECT_FALSE(r.pending());
    EXPECT_EQ(carry_out(r), -1);
}

TEST(seek_request_test, newer_replaces_older_unless_told_to_wait) {
    seek_request_ct r;
    ASSERT_TRUE(r.post(seek_to(100, true), false));
    EXPECT_FALSE(r.post(seek_to(5, false), false)) << "a seek that waits for a pending one is not posted";
    EXPECT_TRUE(r.post(seek_to(300, true), true));
    EXPECT_EQ(carry_out(r), 300) << "only the newest is carried out";
    EXPECT_EQ(carry_out(r), -1);
}

TEST(seek_request_test, only_a_frame_seek_not_yet_taken_is_cancelled) {
    seek_request_ct r;
    r.post(seek_to(100, true), false);
    r.cancel_frame_seek();
    EXPECT_FALSE(r.pending()) << "a frame seek not yet taken";

    r.post(seek_to(0, false), false);
    r.cancel_frame_seek();
    EXPECT_TRUE(r.pending()) << "the index's seek stays";
    carry_out(r);

    r.post(seek_to(100, true), false);
    seek_st taken;
    ASSERT_TRUE(r.take(&taken));
    r.cancel_frame_seek();
    EXPECT_TRUE(r.pending()) << "too late: the read thread carries it out";
    r.done();
    EXPECT_FALSE(r.pending());
}

}  // namespace

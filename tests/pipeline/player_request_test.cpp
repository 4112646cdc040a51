// What a request shows: a request for the frame already shown cancels a seek still pending for an
// earlier request and leaves the seeks of the index alone; a frame that cannot be converted is
// never shown in place of the picture before.
#include "deadline.h"
#include "player_fixture.h"

#include <gtest/gtest.h>

namespace {

// The player with its pending seek in view.
class seek_probe_ct : public ffplay_ct {
public:
    // Runs `fn` while the read thread cannot take a seek. The locks are recursive, so the
    // player's own calls from this thread still get them; taken in the player's order (the plan
    // lock before the seek's, as the video thread's own seeks take them).
    template <class Fn>
    void with_seeks_held(Fn&& fn) {
        sync_lock_guard delivery(m_deliveryLock);
        sync_lock_guard plans(m_planLock);
        sync_lock_guard seeks(m_is.load()->seek.mutex());
        fn();
    }
    bool pending() { return seek_pending(m_is); }
};

// Each row: a first request whose seek stays pending, then a second one before the read thread
// takes it. The second request is answered by one call, as a host makes it.
TEST(player_request_test, a_request_made_while_another_seek_is_pending_is_delivered) {
    struct row {
        int first, second;
        const char* what;
    };
    const row rows[] = {
        {400, 480, "further on, past the first one's key frame"},
        {400, 30, "back before the first one's key frame"},
        {260, 510, "within the first one's group of pictures"},
        {400, 1, "to the frame after the one shown"},
    };
    const std::string path = qx_test::private_media("gop250.mp4");
    seek_probe_ct player;
    ASSERT_EQ(player.Open(path.c_str()), 0);
    ASSERT_LT(qx_test::wait_for_index(player), 0);
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        ASSERT_EQ(qx_test::fetch_frame(player, 0), 0);
        qx_test::run_with_deadline("requests with the seeks held", std::chrono::seconds(60), [&] {
            player.with_seeks_held([&] {
                player.SetPosition(r.first);
                EXPECT_TRUE(player.pending());
                player.SetPosition(r.second);
            });
        });
        const uint8_t* pixels = player.GetFrameBuffer(-1);
        ASSERT_NE(pixels, nullptr);
        ASSERT_EQ(player.display(), r.second);
        const qx_bitmap_st info = player.GetPictureInfo();
        EXPECT_EQ(qx_test::media::read_frame_number(info.data, info.width, info.height, info.bytePerLine), r.second);
    }
}

TEST(player_request_test, a_request_for_the_shown_frame_cancels_a_pending_frame_seek) {
    const std::string path = qx_test::private_media("gop250.mp4");
    seek_probe_ct player;
    ASSERT_EQ(player.Open(path.c_str()), 0);
    ASSERT_LT(qx_test::wait_for_index(player), 0);
    ASSERT_EQ(qx_test::fetch_frame(player, 0), 0);
    qx_test::run_with_deadline("requests with the seeks held", std::chrono::seconds(60), [&] {
        player.with_seeks_held([&] {
            player.SetPosition(400);  // far ahead: a seek for the read thread
            ASSERT_TRUE(player.pending());
            player.SetPosition(0);  // back to the picture shown, before the seek was carried out
            EXPECT_FALSE(player.pending()) << "the seek for frame 400 is of no use any more";
        });
    });
    EXPECT_EQ(qx_test::fetch_frame(player, 0), 0);
    EXPECT_EQ(qx_test::fetch_frame(player, 400), 400);
}

TEST(player_request_test, a_request_for_the_shown_frame_keeps_the_seek_that_resumes_the_index) {
    const std::string path = qx_test::private_media("gop250.mp4");
    const int frames = qx_test::media::recipe("gop250.mp4").frames;
    seek_probe_ct player;
    ASSERT_EQ(player.Open(path.c_str()), 0);
    ASSERT_NE(player.GetFrameBuffer(-1), nullptr);
    qx_test::run_with_deadline("requests with the seeks held", std::chrono::seconds(60), [&] {
        player.with_seeks_held([&] {
            player.resume_indexing();
            ASSERT_TRUE(player.pending());
            player.SetPosition(0);
            EXPECT_TRUE(player.pending()) << "the index goes on being built";
        });
    });
    EXPECT_EQ(qx_test::wait_for_index(player), -frames);
    EXPECT_EQ(qx_test::fetch_frame(player, frames - 1), frames - 1);
}

}  // namespace

namespace {

// The player whose delivery step a test can hand a slot of its own.
class delivery_probe_ct : public ffplay_ct {
public:
    int deliver_slot(frame_slot_st& slot) { return deliver(m_is, slot); }
    int deliver_decoded(frame_slot_st& slot) { return deliver_awaited(m_is, slot); }
};

// A slot whose frame the scaler cannot read (a hardware surface): any attempt to copy it fails.
frame_slot_st unconvertible_slot(int fno) {
    frame_slot_st slot;
    slot.frame.reset(av_frame_alloc());
    slot.frame->width = 320;
    slot.frame->height = 240;
    slot.frame->format = AV_PIX_FMT_VAAPI;
    slot.fno = fno;
    return slot;
}

TEST(player_request_test, a_frame_that_cannot_be_converted_is_not_shown) {
    const std::string path = qx_test::private_media("gop12_bframes.mp4");
    delivery_probe_ct player;
    ASSERT_EQ(player.Open(path.c_str()), 0);
    ASSERT_EQ(qx_test::fetch_frame(player, 3), 3);
    frame_slot_st slot = unconvertible_slot(77);
    EXPECT_LT(player.deliver_slot(slot), 0);
    EXPECT_EQ(player.display(), 3) << "frame 3 is still the picture";
    const qx_bitmap_st info = player.GetPictureInfo();
    EXPECT_EQ(qx_test::media::read_frame_number(info.data, info.width, info.height, info.bytePerLine), 3);
}

// The video thread decides under the delivery lock whether a decoded frame is the one awaited: a
// frame asked for before the caller moved on, or the shown frame decoded again, never touches the
// picture the caller is reading.
TEST(player_request_test, a_late_frame_never_replaces_the_picture_the_caller_holds) {
    const std::string path = qx_test::private_media("gop12_bframes.mp4");
    delivery_probe_ct player;
    ASSERT_EQ(player.Open(path.c_str()), 0);
    ASSERT_EQ(qx_test::fetch_frame(player, 5), 5);
    for (const int fno : {4, 5}) {
        SCOPED_TRACE(fno == 5 ? "the shown frame again" : "a frame asked for before");
        frame_slot_st slot = unconvertible_slot(fno);
        EXPECT_EQ(player.deliver_decoded(slot), 0) << "no copy is attempted";
        EXPECT_EQ(player.display(), 5);
        const qx_bitmap_st info = player.GetPictureInfo();
        EXPECT_EQ(qx_test::media::read_frame_number(info.data, info.width, info.height, info.bytePerLine), 5);
    }
}

}  // namespace

// The appearance tracker's exports: refusals and following the generated textured target.
#include <qx/tracker/tracking_v4.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "moving_target_sequence.h"

namespace {

using Seq = qx_test::MovingTargetSequence;

// Lets unique_ptr release a tracker also when a failed ASSERT returns from the test early.
struct FreeV4 {
    void operator()(qx_V4Tracking_ct* t) const { QX_V4_TrackingFree(t); }
};
using Tracker = std::unique_ptr<qx_V4Tracking_ct, FreeV4>;

// The bitmap header is given the address of `pixels`, so one Frame is rendered into again and
// again rather than copied: the header of a copy would still refer to the first Frame's buffer.
struct Frame {
    std::vector<uint8_t> pixels = std::vector<uint8_t>(size_t{Seq::kWidth} * 3 * Seq::kHeight);
    qx_bitmap_st bmp{};
    Frame() { QX_BMP_SetInfo(&bmp, Seq::kWidth, Seq::kHeight, 24, Seq::kWidth * 3, pixels.data()); }
    void render(int n, bool hidden = false) { Seq::render(n, pixels.data(), Seq::kWidth * 3, hidden); }
};

TEST(TrackingV4, Refusals) {
    Frame frame;
    frame.render(0);
    const qx_rect_st target = Seq::truth(0);
    // One fault per box: a negative x, 601 + 40 = 641 and 451 + 30 = 481 for the right and lower
    // ends, no width, and an x to which 40 cannot be added in 32 bits without overflow.
    for (qx_rect_st bad : {qx_rect_st{-1, 50, 40, 30}, qx_rect_st{601, 50, 40, 30}, qx_rect_st{70, 451, 40, 30},
                           qx_rect_st{70, 50, 0, 30}, qx_rect_st{INT32_MAX, 50, 40, 30}})
        EXPECT_EQ(nullptr, QX_V4_TrackingInit(nullptr, &frame.bmp, &bad));
    EXPECT_EQ(nullptr, QX_V4_TrackingInit(nullptr, nullptr, &target));
    EXPECT_EQ(nullptr, QX_V4_TrackingInit(nullptr, &frame.bmp, nullptr));
    // A failed Init destroys the tracker it was given (the sanitizer builds see a leak otherwise).
    EXPECT_EQ(nullptr, QX_V4_TrackingInit(QX_V4_TrackingInit(nullptr, &frame.bmp, &target), nullptr, &target));

    Tracker t(QX_V4_TrackingInit(nullptr, &frame.bmp, &target));
    ASSERT_TRUE(t);
    // Marker values: a refused search must leave the caller's box alone, which the check of out.x
    // after the last refusal relies on.
    qx_rect_st out{1, 2, 3, 4};
    EXPECT_EQ(-1, QX_V4_TrackingSearch(nullptr, &frame.bmp, &out));
    EXPECT_EQ(-1, QX_V4_TrackingSearch(t.get(), nullptr, &out));
    EXPECT_EQ(-1, QX_V4_TrackingSearch(t.get(), &frame.bmp, nullptr));
    // Each broken header starts from a new copy of the good one, so a single field is wrong at a
    // time and the code returned belongs to that field.
    qx_bitmap_st broken = frame.bmp;
    broken.height = 0;
    EXPECT_EQ(-2, QX_V4_TrackingSearch(t.get(), &broken, &out));
    broken = frame.bmp;
    broken.bitPerPixel = 7;
    EXPECT_EQ(-3, QX_V4_TrackingSearch(t.get(), &broken, &out));
    broken = frame.bmp;
    broken.width = 320;
    EXPECT_EQ(-8, QX_V4_TrackingSearch(t.get(), &broken, &out));
    EXPECT_EQ(1, out.x);
    qx_V4_trackingResult_st r{};
    // The refused searches must not count: the state is still the one set by Init and the number
    // of searches is 0.
    ASSERT_EQ(0, QX_V4_TrackingGetResult(t.get(), &r));
    EXPECT_EQ(QX_V4_ANCHORED, r.state);
    EXPECT_EQ(0, r.searches);
    EXPECT_EQ(-1, QX_V4_TrackingGetResult(nullptr, &r));
    EXPECT_EQ(-1, QX_V4_TrackingGetResult(t.get(), nullptr));
    QX_V4_TrackingFree(nullptr);
}

// Targets at the limits of size and place: every search gives a state and a box inside the frame.
TEST(TrackingV4, TargetsAtTheEdgesOfTheFrame) {
    Frame frame;
    const int w = Seq::kWidth, h = Seq::kHeight;
    for (const qx_rect_st target : {qx_rect_st{0, 0, 1, 1}, qx_rect_st{w - 1, h - 1, 1, 1}, qx_rect_st{0, 0, w, h},
                                    qx_rect_st{w - 3, 0, 3, h}, qx_rect_st{0, h - 2, w, 2}, qx_rect_st{600, 440, 40, 40}}) {
        // The buffer still holds frame 5 of the previous target, so frame 0 has to be drawn again
        // before learning.
        frame.render(0);
        Tracker t(QX_V4_TrackingInit(nullptr, &frame.bmp, &target));
        ASSERT_TRUE(t);
        for (int n = 1; n < 6; ++n) {
            frame.render(n);
            qx_rect_st out{};
            const int state = QX_V4_TrackingSearch(t.get(), &frame.bmp, &out);
            // These boxes do not follow the generated target, so any of the three outcomes will
            // do; a negative error code will not.
            EXPECT_TRUE(state == QX_V4_FOUND || state == QX_V4_UNCERTAIN || state == QX_V4_LOST) << state;
            qx_V4_trackingResult_st r{};
            ASSERT_EQ(0, QX_V4_TrackingGetResult(t.get(), &r));
            // `out` starts as all zeros, so a search that reports a state without writing its box
            // fails on the width.
            for (const qx_rect_st& box : {out, r.cover}) {
                EXPECT_TRUE(box.width >= 1 && box.height >= 1 && box.x >= 0 && box.y >= 0 && box.x + box.width <= w &&
                            box.y + box.height <= h)
                    << box.x << "," << box.y << "," << box.width << "," << box.height;
            }
            EXPECT_GE(r.confidence, 0.0f);
            EXPECT_LE(r.confidence, 1.0f);
        }
    }
}

// Learning again, also on a frame of another size, starts afresh.
TEST(TrackingV4, InitAgainForgetsTheOldTarget) {
    Frame frame;
    frame.render(0);
    const qx_rect_st first = Seq::truth(0);
    Tracker t(QX_V4_TrackingInit(nullptr, &frame.bmp, &first));
    ASSERT_TRUE(t);
    qx_rect_st out{};
    frame.render(1);
    // One search is made first, so that the count of 0 after the second Init shows a reset and not
    // merely an unused tracker.
    ASSERT_GT(QX_V4_TrackingSearch(t.get(), &frame.bmp, &out), 0);
    // An evenly grey picture of 100 x 80; its rows are 300 bytes, 100 pixels of 3 bytes.
    std::vector<uint8_t> small(size_t{100} * 80 * 3, 128);
    qx_bitmap_st other{};
    QX_BMP_SetInfo(&other, 100, 80, 24, 300, small.data());
    const qx_rect_st second{10, 10, 20, 30};
    // Init on a live tracker has to hand back the same pointer, because `t` goes on owning it and
    // will free it at the end.
    qx_V4Tracking_ct* same = t.get();
    ASSERT_EQ(same, QX_V4_TrackingInit(t.get(), &other, &second));
    qx_V4_trackingResult_st r{};
    ASSERT_EQ(0, QX_V4_TrackingGetResult(t.get(), &r));
    EXPECT_EQ(QX_V4_ANCHORED, r.state);
    EXPECT_EQ(0, r.searches);
    EXPECT_EQ(second.x, r.box.x);
    EXPECT_EQ(second.height, r.box.height);
    EXPECT_EQ(-8, QX_V4_TrackingSearch(t.get(), &frame.bmp, &out));  // the old frame size is gone
    EXPECT_GT(QX_V4_TrackingSearch(t.get(), &other, &out), 0);
}

TEST(TrackingV4, FollowsTheTexturedTarget) {
    Frame frame;
    frame.render(0);
    const qx_rect_st start = Seq::truth(0);
    Tracker t(QX_V4_TrackingInit(nullptr, &frame.bmp, &start));
    ASSERT_TRUE(t);
    int hits = 0;
    // Frame 0 was used for learning, so the searches cover frames 1 to kFrames - 1, each
    // continuing from the one before.
    for (int n = 1; n < Seq::kFrames; ++n) {
        frame.render(n);
        qx_rect_st out{};
        const int state = QX_V4_TrackingSearch(t.get(), &frame.bmp, &out);
        EXPECT_EQ(QX_V4_FOUND, state) << "frame " << n;
        // An overlap of 0.5 is a loose bound: a box 40 wide that is 10 off sideways scores 30 / 50
        // = 0.6, one that is 14 off 26 / 54 = 0.48.
        if (Seq::intersectionOverUnion(out, Seq::truth(n)) >= 0.5) ++hits;
    }
    // Misses are counted rather than asserted one by one, yet a single one is enough to fail here.
    EXPECT_EQ(Seq::kFrames - 1, hits);
}

}  // namespace

// Following a textured target over a generated sequence whose background shares its colours.
#include <qx/tracker/tracking.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "moving_target_sequence.h"

namespace {

using Seq = qx_test::MovingTargetSequence;

// The bitmap header is set up once over the vector's buffer, so render() changes what the tracker
// sees without touching bmp. The vector must keep its size, and a copied Frame would have a header
// over the other's pixels.
struct Frame {
    std::vector<uint8_t> pixels = std::vector<uint8_t>(size_t{Seq::kWidth} * 3 * Seq::kHeight);
    qx_bitmap_st bmp{};
    Frame() { QX_BMP_SetInfo(&bmp, Seq::kWidth, Seq::kHeight, 24, Seq::kWidth * 3, pixels.data()); }
    void render(int n, bool hidden = false) { Seq::render(n, pixels.data(), Seq::kWidth * 3, hidden); }
};

TEST(TrackingFollow, TexturedTargetAlongASmoothPath) {
    Frame frame;
    frame.render(0);
    qx_rect_st rect = Seq::truth(0);
    qx_CBTracking_ct* t = QX_V3_TrackingInit(nullptr, &frame.bmp, &rect);
    ASSERT_NE(nullptr, t);
    int hits = 0;
    for (int n = 1; n < Seq::kFrames; ++n) {
        frame.render(n);
        // The rectangle found is the start of the next search, so errors add up along the path.
        // 1000 comes back for rejected moves too; only the overlap tells a hit.
        ASSERT_EQ(1000, QX_V3_TrackingSearch(t, &frame.bmp, &rect, &rect));
        // For a box of the right size, 0.5 allows a sideways slip of a third of its width: 2/3
        // shared over 4/3 covered.
        if (Seq::intersectionOverUnion(rect, Seq::truth(n)) >= 0.5) ++hits;
    }
    QX_V3_TrackingFree(t);
    const double rate = static_cast<double>(hits) / (Seq::kFrames - 1);
    std::printf("success rate %.3f over %d frames\n", rate, Seq::kFrames - 1);
    EXPECT_GE(rate, 0.9);
}

TEST(TrackingFollow, TargetThatLeavesTheWindowStaysPut) {
    Frame frame;
    frame.render(0);
    const qx_rect_st start = Seq::truth(0);
    qx_CBTracking_ct* t = QX_V3_TrackingInit(nullptr, &frame.bmp, &start);
    ASSERT_NE(nullptr, t);
    // The target is gone from the frame (it left the window): shared background colours only.
    frame.render(1, true);
    qx_rect_st out{};
    EXPECT_EQ(1000, QX_V3_TrackingSearch(t, &frame.bmp, &start, &out));
    EXPECT_EQ(start.x, out.x);
    EXPECT_EQ(start.y, out.y);
    qx_trackingResult_st r{};
    ASSERT_EQ(0, QX_V3_TrackingGetResult(t, &r));
    EXPECT_EQ(0, r.accepted);
    // One axis over the limit satisfies this; the other may still look close.
    EXPECT_GT(std::max(r.columnDistance, r.rowDistance), QX_TRACKING_MAX_DISTANCE);
    // Jumped far away: still rejected, still in place.
    frame.render(Seq::kFrames / 4);  // 180 pixels to the right
    // The search begins at start again, and the target is now far outside the window around it.
    EXPECT_EQ(1000, QX_V3_TrackingSearch(t, &frame.bmp, &start, &out));
    EXPECT_EQ(start.x, out.x);
    EXPECT_EQ(start.y, out.y);
    ASSERT_EQ(0, QX_V3_TrackingGetResult(t, &r));
    EXPECT_EQ(0, r.accepted);
    QX_V3_TrackingFree(t);
}

}  // namespace

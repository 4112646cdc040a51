/*
 * Tests how a set of targets is kept from frame to frame: which target a newly given rectangle
 * belongs to, where each box goes, and what is covered when a target is lost. Frames are rendered
 * in memory, wrapped as bitmaps and given to the set in ascending order from 0, since each step
 * builds on the last positions. The clip's known path is the measure for the boxes.
 */
#include "redact/target_set.h"

#include <gtest/gtest.h>

#include "redact/sample_clip.h"

namespace qx_redact {
namespace {

TEST(RedactTargetSet, ARectangleGivenAgainReanchorsTheTargetItOverlapsMost) {
    const std::vector<Rect> boxes = {{0, 0, 40, 40}, {30, 30, 40, 40}, {200, 200, 20, 20}};
    // Runs parallel to `boxes` and holds each target's first frame; a target can only be
    // re-anchored in a later one.
    const std::vector<int> started = {0, 0, 50};
    struct Case {
        const char* name;
        Rect rect;
        int frame;
        int expected;
    };
    // Edges are half open. {40, 40, 40, 40} shares 30 * 30 = 900 pixels with the second box and
    // none with the first, while {40, 70, 10, 10} begins at y = 70, just where the second box
    // ends.
    const std::vector<Case> cases = {
        {"overlaps the second most", {40, 40, 40, 40}, 60, 1},
        {"overlaps the first most", {0, 0, 30, 30}, 60, 0},
        {"overlaps nothing: a new target", {100, 100, 10, 10}, 60, -1},
        {"touching edges do not overlap", {40, 70, 10, 10}, 60, -1},
        {"a target that starts in the same frame is not replaced", {200, 200, 20, 20}, 50, -1},
        {"targets given for the same first frame stay apart", {0, 0, 40, 40}, 0, -1},
    };
    for (const Case& c : cases) EXPECT_EQ(pick_reanchored(boxes, started, c.rect, c.frame), c.expected) << c.name;
}

// In these three sizes the block is a thirtieth of the height: 240 / 30 = 8, 360 / 30 = 12, 1080 /
// 30 = 36.
TEST(RedactRunDefaults, BlockSizeFollowsTheFrameSize) {
    EXPECT_EQ(default_block_size(320, 240), 8);
    EXPECT_EQ(default_block_size(640, 360), 12);
    EXPECT_EQ(default_block_size(1920, 1080), 36);
}

qx_bitmap_st bitmap_of(BgrImage& img) {
    qx_bitmap_st b{};
    QX_BMP_SetInfo(&b, img.width, img.height, 24, static_cast<int>(img.stride()), img.pixels.data());
    return b;
}

TEST(RedactTargetSet, FollowsTheSampleTargetFrameByFrame) {
    const SampleClipSpec spec;
    TargetSet set({{sample_target_rect(spec, 0), 0, true}}, spec.width, spec.height, false);
    BgrImage frame;
    std::string error;
    for (int n = 0; n < spec.frames; ++n) {
        render_sample_frame(spec, n, &frame);
        ASSERT_TRUE(set.track(n, bitmap_of(frame), &error)) << error;
        ASSERT_EQ(set.targets().size(), 1u);
        const TargetState& t = set.targets()[0];
        EXPECT_EQ(t.result, n == 0 ? TrackResult::anchored : TrackResult::accepted) << n;
        EXPECT_GE(iou(t.box, sample_target_rect(spec, n)), 0.9) << "frame " << n;
        // Without fail-secure the cover is exactly the box with its margins, cut off at the
        // frame's edge.
        EXPECT_EQ(t.cover, intersect(with_margin(t.box), {0, 0, spec.width, spec.height}));
    }
}

TEST(RedactTargetSet, LostTargetIsReportedAndCoveredWiderWithFailSecure) {
    SampleClipSpec spec;
    spec.hidden_first = 20;
    spec.hidden_last = 24;
    TargetSet set({{sample_target_rect(spec, 0), 0, true}}, spec.width, spec.height, true);
    BgrImage frame;
    std::string error;
    for (int n = 0; n <= spec.hidden_last; ++n) {
        render_sample_frame(spec, n, &frame);
        ASSERT_TRUE(set.track(n, bitmap_of(frame), &error)) << error;
        const TargetState& t = set.targets()[0];
        // The visible frames must still be tracked, or there would be no last position to lose the
        // target from.
        if (n < spec.hidden_first) continue;
        EXPECT_TRUE(is_lost(t.result)) << "frame " << n;
        EXPECT_TRUE(contains(t.cover, sample_target_rect(spec, n))) << "frame " << n;  // still covered
        // The cover has to outgrow the box, since the target moves on unseen.
        EXPECT_GT(t.cover.area(), t.box.area());
    }
}

TEST(RedactTargetSet, AGivenRectangleReanchorsTheTargetWithoutAddingOne) {
    const SampleClipSpec spec;
    const Rect later = sample_target_rect(spec, 50);
    const Rect elsewhere{250, 10, 20, 20};
    // The rectangles are listed out of frame order, and two share frame 50. `later` lies on the
    // tracked target and re-anchors it; `elsewhere` overlaps nothing and becomes target 2.
    TargetSet set({{later, 50, true}, {sample_target_rect(spec, 0), 0, true}, {elsewhere, 50, true}}, spec.width,
                  spec.height, false);
    BgrImage frame;
    std::string error;
    for (int n = 0; n <= 50; ++n) {
        render_sample_frame(spec, n, &frame);
        ASSERT_TRUE(set.track(n, bitmap_of(frame), &error)) << error;
    }
    ASSERT_EQ(set.targets().size(), 2u);  // the sample target (re-anchored) and a new one
    EXPECT_EQ(set.targets()[0].result, TrackResult::anchored);
    EXPECT_EQ(set.targets()[0].box, later);
    // Re-anchoring moves the box but keeps the target's identity, so its first frame stays 0.
    EXPECT_EQ(set.targets()[0].started_at, 0);
    EXPECT_EQ(set.targets()[1].number, 2);
    EXPECT_EQ(set.targets()[1].box, elsewhere);
}

}  // namespace
}  // namespace qx_redact

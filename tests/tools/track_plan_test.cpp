// The bookkeeping of tracking: targets and anchors, the walks between them, the verdict joined
// from both directions, the cover it gets, the summary's frame ranges, the tracking scale and the
// frame store.
#include <gtest/gtest.h>

#include "redact/frame_store.h"
#include "redact/run_summary.h"
#include "redact/target_plan.h"
#include "redact/track_join.h"
#include "redact/track_runs.h"
#include "redact/tracking_scale.h"
#include "redact/walk_guard.h"

namespace qx_redact {
namespace {

// Checks, on small hand-made inputs, the steps that turn given boxes into a verdict and a cover
// for each frame. plan_targets sorts the boxes into numbered targets, plan_runs lays out the walks
// around a target's anchors, join_sightings merges what the two directions saw, and its FrameTrack
// is the type that cover_rect and the summary's ranges work from. WalkGuard judges a sighting by
// the ones before it, so its tests feed it boxes in walking order. Each test calls its step
// directly and shares no state with the others.
TEST(RedactTargetPlan, AnchorsGatherByIdAndTargetsWithoutIdStayApart) {
    const Rect a{0, 0, 40, 40}, b{20, 20, 40, 40}, c{100, 100, 10, 10};
    const std::vector<TargetSpec> specs = {
        {3, a, 50, true},
        {0, b, 10, true},  // overlaps target 3's box: still a target of its own
        {3, b, 5, true},
        {0, c, 0, false},
    };
    // A row gives the frame, then the target number, then the box. The second row clashes on
    // purpose with the first spec: both name target 3 at frame 50, with different boxes.
    const std::vector<GivenBox> boxes = {{7, 1, a, 2}, {50, 3, c, 3}, {60, 3, c, 4}};
    std::vector<TargetPlan> plans;
    std::string error;
    ASSERT_TRUE(plan_targets(specs, boxes, &plans, &error)) << error;
    ASSERT_EQ(plans.size(), 4u);
    // Numbers 1 and 3 are taken (--boxes, --target 3:), so the unnamed ones get 2 and 4.
    EXPECT_EQ(plans[0].number, 1);
    EXPECT_EQ(plans[1].number, 2);
    EXPECT_EQ(plans[2].number, 3);
    EXPECT_EQ(plans[3].number, 4);
    // Box b identifies the first spec without a number, so free numbers are handed out in the
    // order the specs are given.
    ASSERT_EQ(plans[1].anchors.size(), 1u);
    EXPECT_EQ(plans[1].anchors[0].rect, b);
    ASSERT_EQ(plans[2].anchors.size(), 3u);  // frames 5, 50 (the --target wins over the row) and 60
    // The specs name frame 50 before frame 5, so this order shows that anchors are sorted by frame
    // and not kept as given.
    EXPECT_EQ(plans[2].anchors[0].frame, 5);
    EXPECT_EQ(plans[2].anchors[1].frame, 50);
    EXPECT_EQ(plans[2].anchors[1].rect, a);
    EXPECT_EQ(plans[2].anchors[2].frame, 60);
}

// Two different specs for the same target and frame are an error, unlike a spec against a row,
// where the spec wins. The message quotes the box that was there first, written as
// number:x,y,w,h@frame.
TEST(RedactTargetPlan, TwoBoxesForOneTargetAndFrameAreRefused) {
    std::vector<TargetPlan> plans;
    std::string error;
    EXPECT_FALSE(plan_targets({{2, {0, 0, 8, 8}, 4, true}, {2, {1, 0, 8, 8}, 4, true}}, {}, &plans, &error));
    EXPECT_NE(error.find("target 2 already has the box 2:0,0,8,8@4"), std::string::npos) << error;
    // An exact repeat contradicts nothing, so it passes.
    EXPECT_TRUE(plan_targets({{2, {0, 0, 8, 8}, 4, true}, {2, {0, 0, 8, 8}, 4, true}}, {}, &plans, &error));
}

// A run's end is the last frame walked and stops one short of the next anchor. With anchors 2 and
// 7 in frames 0 to 9, the walks are 2 back to 0, 2 forward to 6 and 7 back to 3. Frames 3 to 6
// thus get a sighting from each side, while 0 and 1 are seen only backward.
TEST(RedactTrackRuns, EveryFrameBetweenAnchorsIsWalkedFromBothSides) {
    struct Case {
        const char* name;
        std::vector<int> anchors;
        int first, last;
        std::vector<std::tuple<int, int, int>> runs;  // anchor frame, step, end
    };
    // The frames after the last anchor are walked live while the video is written.
    const std::vector<Case> cases = {
        {"one anchor at the start", {0}, 0, 9, {}},
        {"a late anchor walks back to the first frame", {6}, 0, 9, {{6, -1, 0}}},
        {"an anchor on the last frame", {9}, 2, 9, {{9, -1, 2}}},
        {"two anchors", {2, 7}, 0, 9, {{2, -1, 0}, {2, 1, 6}, {7, -1, 3}}},
        {"neighbouring anchors leave nothing between", {3, 4}, 3, 4, {}},
        {"an anchor past the range is passed over", {1, 20}, 0, 9, {{1, -1, 0}}},
    };
    for (const Case& c : cases) {
        TargetPlan plan{1, {}};
        for (int f : c.anchors) plan.anchors.push_back({f, {0, 0, 4, 4}});
        const std::vector<TrackRun> runs = plan_runs({plan}, c.first, c.last);
        // This has to stop the test on a mismatch, since the loop below indexes the expected runs
        // by the actual count.
        ASSERT_EQ(runs.size(), c.runs.size()) << c.name;
        for (size_t i = 0; i < runs.size(); ++i) {
            // A run stores the index of its anchor in the plan, not the anchor's frame number.
            EXPECT_EQ(plan.anchors[runs[i].anchor].frame, std::get<0>(c.runs[i])) << c.name << ", walk " << i;
            EXPECT_EQ(runs[i].step, std::get<1>(c.runs[i])) << c.name << ", walk " << i;
            EXPECT_EQ(runs[i].end, std::get<2>(c.runs[i])) << c.name << ", walk " << i;
        }
        // Falling back to the first anchor works because the one case that runs past the range,
        // {1, 20}, has just two anchors. A new case with more of them needs its expected value
        // spelled out.
        EXPECT_EQ(last_anchor(plan, c.first, c.last), c.anchors.back() <= c.last ? c.anchors.back() : c.anchors.front())
            << c.name;
    }
}

// Builds the sighting of a walk that reached the frame; without a cover of its own, the box serves
// as the cover. A bare {} in the cases below stands for a direction that never got there.
Sighting seen(TrackResult r, float confidence, Rect box, Rect cover = {}) {
    return {true, r, confidence, box, cover.empty() ? box : cover};
}

TEST(RedactTrackJoin, BothDirectionsDecideTheFrame) {
    using R = TrackResult;
    const Rect here{100, 100, 40, 40}, near{104, 102, 40, 40}, elsewhere{200, 60, 40, 40};
    const Rect wide{90, 90, 60, 60};
    // The boxes share 36 x 38 = 1368 pixels of a union of 1832, so the agreement is about 0.747.
    // It caps a confidence of 0.9 but leaves one of 0.6 alone.
    const float near_agreement = static_cast<float>(iou(here, near));
    struct Case {
        const char* name;
        Sighting forward, backward;
        R result;
        float confidence;  // no more than the walks agree, at most 0.5 when uncertain
        Rect box, reach;
    };
    // Boxes that lie apart have no overlap, hence confidence 0, and the reach becomes the union of
    // both covers: x 100 to 240 and y 60 to 140 give {100, 60, 140, 80}. The box comes from the
    // surer sighting, except that a tracked one at 0.7 is preferred to an uncertain one at 0.9. A
    // lost side adds nothing to the reach unless both are lost.
    const std::vector<Case> cases = {
        {"only forward", seen(R::tracked, 0.8f, here), {}, R::tracked, 0.8f, here, here},
        {"only backward, uncertain", {}, seen(R::uncertain, 0.7f, here, wide), R::uncertain, 0.5f, here, wide},
        {"anchored", seen(R::anchored, 1, here), seen(R::anchored, 1, here), R::anchored, 1, here, here},
        {"agree: the surer box", seen(R::tracked, 0.6f, here), seen(R::tracked, 0.9f, near), R::tracked, near_agreement,
         near, near},
        {"agree, both sure of less", seen(R::tracked, 0.6f, here), seen(R::tracked, 0.5f, near), R::tracked, 0.6f, here,
         here},
        {"disagree: every candidate",
         seen(R::tracked, 0.9f, here),
         seen(R::tracked, 0.8f, elsewhere),
         R::uncertain,
         0,
         here,
         {100, 60, 140, 80}},
        {"found where the other lost it", seen(R::lost, 0, elsewhere, wide), seen(R::tracked, 0.7f, here), R::tracked,
         0.7f, here, here},
        {"found where the other is unsure elsewhere",
         seen(R::uncertain, 0.9f, elsewhere),
         seen(R::tracked, 0.7f, here),
         R::uncertain,
         0,
         here,
         {100, 60, 140, 80}},
        {"found and uncertain nearby", seen(R::tracked, 0.9f, here), seen(R::uncertain, 0.3f, near), R::tracked,
         near_agreement, here, here},
        {"uncertain both, apart",
         seen(R::uncertain, 0.3f, here),
         seen(R::uncertain, 0.4f, elsewhere),
         R::uncertain,
         0,
         elsewhere,
         {100, 60, 140, 80}},
        {"uncertain both, together",
         seen(R::uncertain, 0.9f, here),
         seen(R::uncertain, 0.8f, near),
         R::uncertain,
         0.5f,
         here,
         {100, 100, 44, 42}},
        {"uncertain and lost", seen(R::uncertain, 0.3f, here, wide), seen(R::lost, 0, elsewhere), R::uncertain, 0.3f,
         here, wide},
        {"lost both", seen(R::lost, 0.4f, here), seen(R::lost, 0, elsewhere), R::lost, 0, here, {100, 60, 140, 80}},
        {"never reached", {}, {}, R::lost, 0, {}, {}},
    };
    for (const Case& c : cases) {
        const FrameTrack t = join_sightings(c.forward, c.backward);
        EXPECT_EQ(t.result, c.result) << c.name;
        EXPECT_NEAR(t.confidence, c.confidence, 1e-6) << c.name;
        EXPECT_EQ(t.box, c.box) << c.name;
        EXPECT_EQ(t.reach, c.reach) << c.name;
    }
}

// An anchored box is trusted as it stands and grows by a tenth of each side, here 4 and 2 pixels.
// The other results start from the reach and get a wider margin, 10 and 7 pixels here. Among these
// cases fail-secure changes only the lost one, which then covers the whole frame.
TEST(RedactTrackJoin, CoverFollowsTheResult) {
    const Rect frame{0, 0, 320, 240};
    const Rect box{100, 100, 40, 20}, reach{90, 95, 70, 40};
    struct Case {
        TrackResult result;
        bool fail_secure;
        Rect cover;
    };
    const std::vector<Case> cases = {
        {TrackResult::anchored, false, {96, 98, 48, 24}},
        {TrackResult::tracked, true, {80, 88, 90, 54}},  // the reach of a tracked box: its motion
        {TrackResult::uncertain, false, {80, 88, 90, 54}},
        {TrackResult::uncertain, true, {80, 88, 90, 54}},
        {TrackResult::lost, false, {80, 88, 90, 54}},
        {TrackResult::lost, true, frame},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cover_rect({c.result, 0.5f, box, reach}, frame, c.fail_secure), c.cover)
            << track_result_name(c.result) << (c.fail_secure ? " with fail-secure" : "");
    // With an empty reach the cover grows from the box itself, by 8 pixels to the left and top. It
    // is then clipped to the frame, which leaves 320 - 292 = 28 by 240 - 222 = 18.
    EXPECT_EQ(cover_rect({TrackResult::tracked, 1, {300, 230, 40, 40}, {}}, frame, false), (Rect{292, 222, 28, 18}));
}

TEST(RedactWalkGuard, ASureSightingCoversAFramesMoveAheadOfItsBox) {
    struct Case {
        const char* name;
        int step;   // pixels a frame, to the right
        int reach;  // what the cover takes in ahead of the box, horizontally
    };
    for (const Case& c : {Case{"still", 0, 0}, Case{"3 pixels a frame", 3, 3}, Case{"8 pixels a frame", 8, 8}}) {
        // The guard starts from the box one frame before the first sighting and is told no pace,
        // so it has to learn it from the steps.
        WalkGuard guard({100, 100, 40, 40});
        Sighting s;
        for (int n = 1; n <= 6; ++n) {
            s = seen(TrackResult::tracked, 1, {100 + c.step * n, 100, 40, 40});
            guard.check(&s);
        }
        EXPECT_EQ(s.result, TrackResult::tracked) << c.name;
        // Only the sixth sighting is examined. At 8 pixels a frame its box is at x 148 and the
        // cover {148, 100, 48, 40}: it grows on the side of the motion, and the left edge stays
        // put.
        EXPECT_EQ(s.cover, (Rect{s.box.x, 100, 40 + c.reach, 40})) << c.name;
    }
}

// The guard is given a pace of 4 pixels a frame from the start. Only falling behind it raises
// doubt: the box that speeds up ends at x 189, 33 pixels past the pace's place, and must stay
// tracked throughout.
TEST(RedactWalkGuard, ABoxThatFallsBehindTheKnownPaceIsUncertain) {
    struct Case {
        const char* name;
        int stop;      // the frame from which the box stays where it is, 0 for never
        int speed_up;  // the frame from which it moves 7 pixels a frame, 0 for never
    };
    for (const Case& c : {Case{"keeps the pace", 0, 0}, Case{"speeds up", 0, 4}, Case{"stays behind", 4, 0}}) {
        WalkGuard guard({100, 100, 40, 80}, Motion{4, 0});
        int x = 100;
        for (int n = 1; n <= 14; ++n) {
            // The whole condition before the question mark picks 7 or 4. The stopping box moves in
            // frames 1 to 3 and then rests at x 112.
            if (c.stop == 0 || n < c.stop) x += c.speed_up > 0 && n >= c.speed_up ? 7 : 4;
            Sighting s = seen(TrackResult::tracked, 1, {x, 100, 40, 80});
            guard.check(&s);
            // Frames 4 to 6 of the stopping case are checked neither way, which leaves the guard
            // free to decide when its doubt begins.
            const bool behind = c.stop > 0 && n >= c.stop + 3;  // a few frames to tell a stop from wobble
            if (c.stop == 0 || n < c.stop) {
                EXPECT_EQ(s.result, TrackResult::tracked) << c.name << ", frame " << n;
            }
            if (!behind) continue;
            EXPECT_EQ(s.result, TrackResult::uncertain) << c.name << ", frame " << n;
            EXPECT_LE(s.confidence, 0.5f) << c.name << ", frame " << n;
            // The cover has to keep up with where the target would be, not with the resting box:
            // at frame 14 that is x 156, while the box still ends at 152.
            EXPECT_TRUE(contains(s.cover, {100 + 4 * n, 100, 40, 80}))
                << c.name << ", frame " << n;  // the pace's place
        }
    }
}

TEST(RedactWalkGuard, AJumpOffThePathIsUncertainUntilTheWalkMovesAsBefore) {
    WalkGuard guard({100, 100, 40, 40});
    // Each call is one more frame for the same guard, so the calls below depend on their order.
    const auto step = [&](int x) {
        Sighting s = seen(TrackResult::tracked, 1, {x, 100, 40, 40});
        guard.check(&s);
        return s;
    };
    const auto doubted = [](const Sighting& s) { return s.result == TrackResult::uncertain; };
    for (int x = 103; x <= 115; x += 3) EXPECT_FALSE(doubted(step(x))) << x;  // steady, 3 pixels a frame
    const Sighting off = step(140);  // a look-alike 22 pixels ahead
    EXPECT_TRUE(doubted(off));
    EXPECT_TRUE(contains(off.cover, {118, 100, 40, 40}));  // where the target should be
    // The path expects x 121 in this frame, so the place is only 3 pixels off, but the box got
    // there by moving 16 pixels back. Being near the path is not enough to end the doubt.
    EXPECT_TRUE(doubted(step(124)));  // crosses the path, but moving the other way
    EXPECT_TRUE(doubted(step(121)));
    // Back on the path at about the old pace: trusted again.
    EXPECT_FALSE(doubted(step(127)));
    EXPECT_FALSE(doubted(step(130)));
}

TEST(RedactRunSummary, RangesOfDoubtfulFrames) {
    std::vector<FrameTrack> track(12);
    const TrackResult results[12] = {TrackResult::anchored, TrackResult::uncertain, TrackResult::lost,
                                     TrackResult::tracked,  TrackResult::lost,      TrackResult::tracked,
                                     TrackResult::tracked,  TrackResult::uncertain, TrackResult::uncertain,
                                     TrackResult::uncertain, TrackResult::tracked,  TrackResult::lost};
    // Entry i is frame 10 + i, so the list runs from frame 10 to 21. The lost verdict at 21 lies
    // past the last frame asked for and must not show up.
    for (size_t i = 0; i < track.size(); ++i) track[i].result = results[i];
    // The verdicts start at frame 10; frames 11 to 20 are worked on.
    const std::vector<FrameRange> ranges = frames_needing_anchor(track, 10, 11, 20);
    // Uncertain and lost frames count alike, so 11 and 12 join into one range, while the tracked
    // frame 13 splits it from 14.
    EXPECT_EQ(ranges, (std::vector<FrameRange>{{11, 12}, {14, 14}, {17, 19}}));
    EXPECT_EQ(ranges_text(ranges, 8), "11-12, 14, 17-19");
    // The limit counts ranges, not frames.
    EXPECT_EQ(ranges_text(ranges, 2), "11-12, 14 and 1 more");
}

TEST(RedactTrackingScale, LargeFramesAreShrunkByAWholeFactor) {
    struct Case {
        int w, h, factor, tw, th;
    };
    // The factor is the smallest whole number that brings the picture within 1280 pixels, and
    // sizes round up so that no edge pixel is dropped: 1281 needs factor 2 and becomes 641 wide.
    const std::vector<Case> cases = {
        {320, 240, 1, 320, 240}, {1280, 720, 1, 1280, 720}, {1920, 1080, 2, 960, 540},
        {1281, 100, 2, 641, 50}, {3840, 2160, 3, 1280, 720},
    };
    for (const Case& c : cases) {
        const TrackingScale s(c.w, c.h);
        EXPECT_EQ(s.factor(), c.factor) << c.w << "x" << c.h;
        EXPECT_EQ(s.width(), c.tw) << c.w << "x" << c.h;
        EXPECT_EQ(s.height(), c.th) << c.w << "x" << c.h;
    }
    const TrackingScale s(1920, 1080);
    // The box spans x 101 to 141, which halves to 50.5 and 70.5. Rounding the start down and the
    // end up gives 50 to 71, so mapping it back yields a box that still holds the original.
    EXPECT_EQ(s.to_tracking({101, 51, 40, 30}), (Rect{50, 25, 21, 16}));  // grown outward
    EXPECT_EQ(s.to_full({50, 25, 21, 16}), (Rect{100, 50, 42, 32}));
    EXPECT_EQ(s.to_full({950, 530, 10, 10}), (Rect{1900, 1060, 20, 20}));

    // Each tracking pixel is the mean of the pixels it stands for; a partial block at the edge
    // is the mean of what there is.
    const TrackingScale two(2561, 3);
    ASSERT_EQ(two.factor(), 3);
    std::vector<uint8_t> full(static_cast<size_t>(2561) * 3 * 3, 0);
    for (int y = 0; y < 3; ++y)
        for (int c = 0; c < 3; ++c) full[static_cast<size_t>(y) * 2561 * 3 + (2560 * 3) + c] = 90;  // last column
    BgrImage small;
    two.shrink(full.data(), 2561 * 3, &small);
    EXPECT_EQ(small.width, 854);
    EXPECT_EQ(small.row(0)[3 * 853], 45);  // columns 2559 and 2560 (0 and 90); 2561 lies outside
    // The neighbouring block takes columns 2556 to 2558, all black, so the bright column must not
    // leak into it.
    EXPECT_EQ(small.row(0)[3 * 852], 0);
}

TEST(RedactFrameStore, FramesComeBackInAnyOrder) {
    FrameStore store;
    std::string error;
    // The store is opened for 5 x 3 pictures, with 10 as the first frame number and 4 as the
    // count, so it holds frames 10 to 13.
    ASSERT_TRUE(store.open(5, 3, 10, 4, &error)) << error;
    for (int n = 10; n < 14; ++n) {
        BgrImage f(5, 3);
        std::fill(f.pixels.begin(), f.pixels.end(), static_cast<uint8_t>(n));
        ASSERT_TRUE(store.put(n, f, &error)) << error;
    }
    BgrImage back;
    for (int n : {13, 10, 12, 11}) {
        ASSERT_TRUE(store.get(n, &back, &error)) << error;
        EXPECT_EQ(back.width, 5);
        // Each frame was filled with its own number, so a first or last byte read from a
        // neighbouring frame would show.
        EXPECT_EQ(back.pixels.front(), n);
        EXPECT_EQ(back.pixels.back(), n);
    }
    // Frame 14 is the first number past the end; asking for it is reported as an error and not
    // answered with another frame's picture.
    EXPECT_FALSE(store.get(14, &back, &error));
    EXPECT_NE(error.find("frame 14 is not in the store"), std::string::npos) << error;
}

TEST(RedactFrameStore, AFolderWithoutRoomIsNamedWithTheSpaceNeeded) {
    FrameStore store;
    std::string error;
    // Far more than any disk: 2^31 frames of 1280 x 720.
    EXPECT_FALSE(store.open(1280, 720, 0, 1 << 30, &error));
    // At three bytes a pixel the need is about 3 * 10^15 bytes, far beyond 32 bits. The refusal
    // comes from open, before a single frame is put.
    EXPECT_NE(error.find("the frames to track need"), std::string::npos) << error;
    EXPECT_NE(error.find("TMPDIR"), std::string::npos) << error;
}

}  // namespace
}  // namespace qx_redact

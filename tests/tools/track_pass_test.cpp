// Tracking of whole generated clips (rendered, not encoded) through the frame store and the live
// walks: what the walks forward and backward from the anchors make of occlusions, absences and
// neighbours.
#include "redact/live_walks.h"
#include "redact/track_pass.h"

#include <gtest/gtest.h>

#include "redact/sample_clip.h"

namespace qx_redact {
namespace {

const Rect kFrame{0, 0, 320, 240};

struct Tracked {
    std::vector<TargetPlan> plans;
    TrackTable table;
};

// Tracks as a run does: the frames up to the last anchor from the store, the rest live.
Tracked track(const SampleClipSpec& spec, std::vector<TargetPlan> plans) {
    const int last = spec.frames - 1;
    const TrackingScale scale(spec.width, spec.height);
    Tracked t{std::move(plans), {}};
    LiveWalks live(scale, t.plans, 0, last);
    FrameStore store;
    std::string error;
    EXPECT_TRUE(store.open(scale.width(), scale.height(), 0, live.stored_last() + 1, &error)) << error;
    BgrImage frame, small;
    for (int n = 0; n <= live.stored_last(); ++n) {
        render_sample_frame(spec, n, &frame);
        scale.shrink(frame.pixels.data(), frame.stride(), &small);
        EXPECT_TRUE(store.put(n, small, &error)) << error;
    }
    const auto failure = track_targets(store, 0, last, scale, t.plans, "clip", {}, &t.table);
    EXPECT_FALSE(failure) << failure->message;
    for (int n = 0; n <= last; ++n) {
        if (!live.wants(n)) continue;
        render_sample_frame(spec, n, &frame);
        scale.shrink(frame.pixels.data(), frame.stride(), &small);
        const auto walked = live.step(n, small, "clip", &t.table);
        EXPECT_FALSE(walked) << walked->message;
    }
    return t;
}

TargetPlan anchored_at(const SampleClipSpec& spec, int number, std::vector<int> frames) {
    TargetPlan p{number, {}};
    for (int f : frames) p.anchors.push_back({f, sample_target_rect(spec, f)});
    return p;
}

// Share of `truth` inside the frame's cover.
double covered(const FrameTrack& t, const Rect& truth, bool fail_secure = false) {
    return static_cast<double>(intersect(cover_rect(t, kFrame, fail_secure), truth).area()) / truth.area();
}

TEST(RedactTrackPass, BackwardWalkFromALateAnchorCoversTheFramesBeforeIt) {
    SampleClipSpec spec;
    spec.frames = 80;
    const Tracked t = track(spec, {anchored_at(spec, 1, {70})});
    ASSERT_EQ(t.table.size(), 1u);
    for (int n = 0; n < spec.frames; ++n) {
        const FrameTrack& f = t.table[0][static_cast<size_t>(n)];
        // After the anchor the walk goes on forward alone, where the target comes to a stop at
        // the end of its path: too sudden for the pace it had to tell from a tracker left behind.
        if (n <= 70) {
            EXPECT_EQ(f.result, n == 70 ? TrackResult::anchored : TrackResult::tracked) << "frame " << n;
        } else {
            EXPECT_NE(f.result, TrackResult::lost) << "frame " << n;
        }
        EXPECT_GE(iou(f.box, sample_target_rect(spec, n)), 0.6) << "frame " << n;
        EXPECT_GE(covered(f, sample_target_rect(spec, n)), 0.99) << "frame " << n;
    }
}

TEST(RedactTrackPass, ATargetThatLeavesIsLostThereAndFoundFromTheNextAnchor) {
    SampleClipSpec spec;
    spec.hidden_first = 30;
    spec.hidden_last = 45;
    const Tracked t = track(spec, {anchored_at(spec, 1, {0, 99})});
    for (int n = 0; n < spec.frames; ++n) {
        const FrameTrack& f = t.table[0][static_cast<size_t>(n)];
        const Rect truth = sample_target_rect(spec, n);
        if (n >= spec.hidden_first && n <= spec.hidden_last) {
            EXPECT_TRUE(needs_anchor(f.result)) << "frame " << n << " says " << track_result_name(f.result);
            if (f.result == TrackResult::lost) {
                EXPECT_EQ(cover_rect(f, kFrame, true), kFrame) << "frame " << n;
            }
        } else {
            EXPECT_FALSE(needs_anchor(f.result)) << "frame " << n << " says " << track_result_name(f.result);
            EXPECT_GE(covered(f, truth), 0.99) << "frame " << n;
        }
    }
}

TEST(RedactTrackPass, ALookAlikePassingInFrontNeverTakesTheCoverAwaySilently) {
    SampleClipSpec spec;
    // Crosses the target's path from the right around frame 50, at the target's height there.
    const Rect at50 = sample_target_rect(spec, 50);
    spec.others.push_back({{at50.x + 50 * 4, at50.y, at50.w, at50.h}, -4.0, 0, false, true});
    const Tracked t = track(spec, {anchored_at(spec, 1, {0, 99})});
    for (int n = 0; n < spec.frames; ++n) {
        const FrameTrack& f = t.table[0][static_cast<size_t>(n)];
        const Rect truth = sample_target_rect(spec, n);
        // Frames where the look-alike hides most of the target show nothing to leak.
        const long long hidden = intersect(truth, sample_object_rect(spec, spec.others[0], n)).area();
        if (hidden * 2 > truth.area()) continue;
        EXPECT_GE(covered(f, truth), 0.95) << "frame " << n << " (" << track_result_name(f.result) << ")";
        if (!needs_anchor(f.result)) {
            EXPECT_GE(iou(f.box, truth), 0.5) << "frame " << n << ": tracked, but on the look-alike";
        } else {
            EXPECT_LE(f.confidence, 0.5f) << "frame " << n << ": unsure, but its confidence does not say so";
        }
    }
}

TEST(RedactTrackPass, OverlappingTargetsKeepTheirOwnBoxes) {
    SampleClipSpec spec;
    spec.frames = 60;
    // Another object rides along over the target's right part, given as a target ten frames in.
    spec.others.push_back({{30, 12, 48, 40}, 0, 0, true, false});
    const SampleObject& rider = spec.others[0];
    TargetPlan second{2, {{10, sample_object_rect(spec, rider, 10)}}};
    const Tracked t = track(spec, {anchored_at(spec, 1, {0}), second});
    ASSERT_EQ(t.table.size(), 2u);
    for (int n = 0; n < spec.frames; ++n) {
        const Rect own[2] = {sample_target_rect(spec, n), intersect(sample_object_rect(spec, rider, n), kFrame)};
        for (size_t k = 0; k < 2; ++k) {
            const FrameTrack& f = t.table[k][static_cast<size_t>(n)];
            EXPECT_GE(covered(f, own[k]), 0.95) << "target " << k + 1 << ", frame " << n;
            if (!needs_anchor(f.result)) {
                EXPECT_GT(iou(f.box, own[k]), iou(f.box, own[1 - k])) << "target " << k + 1 << ", frame " << n;
            }
        }
    }
}

TEST(RedactTrackPass, AWalkLeftBehindOnAStillLookAlikeAfterTheLastAnchorIsNotTrustedSilently) {
    SampleClipSpec spec;
    // A look-alike stands where the target is at its last anchor, drawn over it: from there on
    // the tracker sees its target standing still while the real one walks on.
    spec.others.push_back({sample_target_rect(spec, 40), 0, 0, false, true});
    const Tracked t = track(spec, {anchored_at(spec, 1, {0, 40})});
    for (int n = 41; n < spec.frames; ++n) {
        const FrameTrack& f = t.table[0][static_cast<size_t>(n)];
        const Rect truth = sample_target_rect(spec, n);
        if (intersect(truth, spec.others[0].start).area() * 2 > truth.area()) continue;  // hidden
        if (!needs_anchor(f.result)) {
            EXPECT_GE(covered(f, truth), 0.95) << "frame " << n << ": tracked, but left behind";
        }
    }
}

}  // namespace
}  // namespace qx_redact

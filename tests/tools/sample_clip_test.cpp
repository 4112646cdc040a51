/*
 * Checks the generated clips that other tests measure the tracker against: the target's path, its
 * colours, the objects drawn over it and the ffmpeg arguments for encoding. Rectangles are
 * computed from the spec and a frame number alone, and rendered pixels are then compared with
 * them. Colours are sorted into coarse bins, so that slight shading does not count as a new
 * colour.
 */
#include "redact/sample_clip.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

namespace qx_redact {
namespace {

// Keeps the top three bits of each channel and packs them into a number from 0 to 511: bytes 255,
// 128, 0 give 7 * 64 + 4 * 8 + 0 = 480.
int colour_bin(const uint8_t* p) { return (p[0] >> 5) * 64 + (p[1] >> 5) * 8 + (p[2] >> 5); }

TEST(RedactSampleClip, TargetStaysInsideAndMovesWithinTheTrackersReach) {
    for (const SampleClipSpec& spec : {SampleClipSpec{}, SampleClipSpec{640, 360, 150, {25, 1}, 64, 64},
                                       SampleClipSpec{1920, 1080, 600, {25, 1}, 160, 160}}) {
        // Starting from frame 0 itself makes the first difference zero, so the limits below hold
        // from the first pass on.
        Rect before = sample_target_rect(spec, 0);
        int total_motion = 0;
        for (int n = 0; n < spec.frames; ++n) {
            const Rect r = sample_target_rect(spec, n);
            EXPECT_TRUE(contains({0, 0, spec.width, spec.height}, r)) << n;
            EXPECT_EQ(r.w, spec.target_width);
            // The tracker looks 20 % of the target's size around its last position.
            EXPECT_LE(std::abs(r.x - before.x), spec.target_width / 10) << n;
            // Integer division rounds the limit down: a target of 64 pixels may move 6 a frame,
            // half of what the tracker can reach.
            EXPECT_LE(std::abs(r.y - before.y), spec.target_height / 10) << n;
            total_motion += std::abs(r.x - before.x) + std::abs(r.y - before.y);
            before = r;
        }
        // A target that hardly moved would meet the limits too, so the summed steps must exceed
        // half the width, 160 pixels for the default clip.
        EXPECT_GT(total_motion, spec.width / 2);
    }
}

TEST(RedactSampleClip, TargetColoursNeverOccurInTheBackground) {
    SampleClipSpec spec;
    BgrImage frame;
    render_sample_frame(spec, 30, &frame);
    const Rect t = sample_target_rect(spec, 30);
    std::set<int> target_bins, background_bins;
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x)
            (contains(t, {x, y, 1, 1}) ? target_bins : background_bins).insert(colour_bin(frame.row(y) + 3 * x));
    // Exactly two bins: with more, the target would have stray colours, and with one, no pattern
    // to follow.
    EXPECT_EQ(target_bins.size(), 2u);
    for (int bin : target_bins) EXPECT_EQ(background_bins.count(bin), 0u) << bin;
    EXPECT_GT(background_bins.size(), 8u);  // a textured background, not a flat one
}

TEST(RedactSampleClip, OtherObjectsAreDrawnOverTheTargetLookingLikeItOrNot) {
    SampleClipSpec spec;
    spec.others.push_back({{10, 0, 20, 20}, 0, 0, true, false});  // rides on the target, its own look
    spec.others.push_back({{200, 100, 48, 40}, -2, 1, false, true});  // a look-alike crossing
    EXPECT_EQ(sample_object_rect(spec, spec.others[0], 7).x, sample_target_rect(spec, 7).x + 10);
    // The start moves by its speed times the frame number: 200 - 2 * 10 = 180 and 100 + 1 * 10 =
    // 110.
    EXPECT_EQ(sample_object_rect(spec, spec.others[1], 10), (Rect{180, 110, 48, 40}));
    BgrImage frame, plain;
    render_sample_frame(spec, 10, &frame);
    // The same frame without the other objects shows the target's pattern uncovered, as the
    // reference for both comparisons.
    SampleClipSpec alone;
    render_sample_frame(alone, 10, &plain);
    const Rect t = sample_target_rect(spec, 10);
    const Rect twin = sample_object_rect(spec, spec.others[1], 10);
    for (int y = 0; y < twin.h; ++y)  // the look-alike wears the target's pattern
        for (int x = 0; x < twin.w; ++x)
            ASSERT_EQ(std::memcmp(frame.row(twin.y + y) + 3 * (twin.x + x), plain.row(t.y + y) + 3 * (t.x + x), 3), 0);
    const Rect rider = sample_object_rect(spec, spec.others[0], 10);
    std::set<int> rider_bins, target_bins;
    for (int y = 0; y < rider.h; ++y)
        for (int x = 0; x < rider.w; ++x) {
            rider_bins.insert(colour_bin(frame.row(rider.y + y) + 3 * (rider.x + x)));
            target_bins.insert(colour_bin(plain.row(rider.y + y) + 3 * (rider.x + x)));
        }
    for (int bin : rider_bins) EXPECT_EQ(target_bins.count(bin), 0u) << bin;
    // Equal names would let a clip made for one spec be taken for the other.
    EXPECT_NE(sample_clip_name(spec), sample_clip_name(alone));
}

TEST(RedactSampleClip, EncodeArgumentsPipeRawFramesIntoH264) {
    SampleClipSpec spec;
    const auto args = sample_encode_arguments("ffmpeg", spec, "/x/clip.mp4");
    // Joined into one string, so that a single search checks the options and their order; ffmpeg
    // applies input options to the -i that follows them.
    const std::string joined = [&] {
        std::string s;
        for (const auto& a : args) s += a + " ";
        return s;
    }();
    EXPECT_NE(joined.find("-f rawvideo -pix_fmt bgr24 -s 320x240 -framerate 25/1 -i pipe:0"), std::string::npos);
    EXPECT_NE(joined.find("-c:a aac"), std::string::npos);
    EXPECT_NE(joined.find("-pix_fmt yuv420p /x/clip.mp4"), std::string::npos);
    spec.audio = false;
    const auto silent = sample_encode_arguments("ffmpeg", spec, "/x/clip.mp4");
    EXPECT_EQ(std::find(silent.begin(), silent.end(), "lavfi"), silent.end());
}

}  // namespace
}  // namespace qx_redact

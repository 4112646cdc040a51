// The parts of qx-redact --pick that need no window: the session the mouse and keys drive and the
// fit of a frame to the screen.
#include <gtest/gtest.h>

#include <sstream>

#include "redact/options.h"
#include "redact/pick_session.h"
#include "redact/pick_view.h"

namespace qx_redact {
namespace {

constexpr int kWidth = 320, kHeight = 240, kFrames = 30;

PickSession session_at(int frame, int first_id = 1) { return PickSession(kWidth, kHeight, kFrames, frame, first_id); }

void drag(PickSession& s, PickPoint from, PickPoint to) {
    s.press(from);
    s.move({(from.x + to.x) / 2, (from.y + to.y) / 2});
    s.release(to);
}

TEST(PickSession, DragsInEveryDirectionGiveOneBoxInsideThePicture) {
    const struct {
        const char* name;
        PickPoint from, to;
        Rect box;
    } cases[] = {
        {"down right", {40, 30}, {120, 90}, {40, 30, 80, 60}},
        {"up left", {120, 90}, {40, 30}, {40, 30, 80, 60}},
        {"up right", {40, 90}, {120, 30}, {40, 30, 80, 60}},
        {"past the corner", {300, 200}, {500, 400}, {300, 200, 20, 40}},
        {"from outside", {-50, -10}, {10, 20}, {0, 0, 10, 20}},
        {"whole picture", {0, 0}, {kWidth, kHeight}, {0, 0, kWidth, kHeight}},
    };
    for (const auto& c : cases) {
        PickSession s = session_at(4);
        drag(s, c.from, c.to);
        ASSERT_EQ(s.boxes().size(), 1u) << c.name;
        EXPECT_EQ(s.boxes()[0].rect, c.box) << c.name;
        EXPECT_EQ(s.boxes()[0].frame, 4) << c.name;
        EXPECT_FALSE(s.dragging()) << c.name;
    }
}

TEST(PickSession, ClicksAndSlivers) {
    PickSession s = session_at(0);
    drag(s, {50, 50}, {50, 50});  // a click
    drag(s, {50, 50}, {51, 90});  // one pixel wide
    drag(s, {0, 0}, {-20, 40});   // all outside: nothing left after clamping
    EXPECT_TRUE(s.boxes().empty());
    EXPECT_FALSE(s.release({60, 60}));  // no press before it
    s.press({10, 10});
    s.move({30, 40});
    EXPECT_EQ(s.dragging(), (Rect{10, 10, 20, 30}));
    EXPECT_TRUE(s.release({12, 12}));  // the release point counts, not the last move
    EXPECT_EQ(s.boxes()[0].rect, (Rect{10, 10, 2, 2}));
}

TEST(PickSession, FramesStepWithinTheVideo) {
    const struct {
        int start;
        std::vector<PickKey> keys;
        int frame;
    } cases[] = {
        {5, {PickKey::next}, 6},
        {5, {PickKey::previous, PickKey::previous}, 3},
        {5, {PickKey::ten_on}, 15},
        {25, {PickKey::ten_on}, kFrames - 1},
        {5, {PickKey::ten_back}, 0},
        {0, {PickKey::previous}, 0},
        {12, {PickKey::last, PickKey::next}, kFrames - 1},
        {12, {PickKey::first, PickKey::ten_on, PickKey::next}, 11},
    };
    for (const auto& c : cases) {
        PickSession s = session_at(c.start);
        for (PickKey k : c.keys) s.on_key(k);
        EXPECT_EQ(s.frame(), c.frame) << "from " << c.start;
        EXPECT_EQ(s.state(), PickState::picking);
    }
}

TEST(PickSession, AcceptWantsABoxAndCancelAlwaysWorks) {
    PickSession s = session_at(0);
    EXPECT_FALSE(s.on_key(PickKey::accept));
    EXPECT_FALSE(s.on_key(PickKey::remove_last));
    EXPECT_EQ(s.state(), PickState::picking);
    drag(s, {1, 1}, {20, 20});
    EXPECT_TRUE(s.on_key(PickKey::accept));
    EXPECT_EQ(s.state(), PickState::accepted);

    PickSession t = session_at(0);
    drag(t, {1, 1}, {20, 20});
    t.on_key(PickKey::cancel);
    EXPECT_EQ(t.state(), PickState::cancelled);
}

TEST(PickSession, TargetsAreNumberedAboveTheGivenOnesAndCanBeAnchoredAgain) {
    PickSession s = session_at(2, 4);  // targets 1 to 3 came from the command line
    drag(s, {10, 10}, {50, 50});
    drag(s, {100, 10}, {150, 60});
    EXPECT_FALSE(s.anchor_again(3));  // not one of this window's
    EXPECT_TRUE(s.anchor_again(4));
    s.on_key(PickKey::ten_on);
    drag(s, {20, 20}, {60, 60});  // target 4 again, at frame 12
    EXPECT_EQ(s.chosen_target(), 0);
    drag(s, {200, 100}, {230, 140});  // a new target after that
    ASSERT_EQ(s.boxes().size(), 4u);
    EXPECT_EQ(s.boxes()[0].id, 4);
    EXPECT_EQ(s.boxes()[1].id, 5);
    EXPECT_EQ(s.boxes()[2].id, 4);
    EXPECT_EQ(s.boxes()[2].frame, 12);
    EXPECT_EQ(s.boxes()[3].id, 6);

    // A second box for target 4 in frame 12 replaces the first: a run takes one per frame.
    s.anchor_again(4);
    drag(s, {22, 22}, {64, 64});
    ASSERT_EQ(s.boxes().size(), 4u);
    EXPECT_EQ(s.boxes()[3].id, 4);
    EXPECT_EQ(s.boxes()[3].rect, (Rect{22, 22, 42, 42}));

    // Backspace takes the last boxes back (target 6 was one); its number is free again.
    s.on_key(PickKey::remove_last);
    s.on_key(PickKey::remove_last);
    drag(s, {5, 5}, {25, 25});
    EXPECT_EQ(s.boxes().back().id, 6);
}

TEST(PickSession, PrintedLineReadsBackAsTheSameTargets) {
    PickSession s = session_at(5, 3);
    drag(s, {40, 30}, {120, 90});
    s.on_key(PickKey::next);
    drag(s, {200, 100}, {260, 180});
    const std::string line = picked_targets_line(s.boxes());
    EXPECT_EQ(line, "--target 3:40,30,80,60@5 --target 4:200,100,60,80@6");

    std::vector<std::string> args = {"in.mp4", "-o", "out.mp4"};
    std::istringstream words(line);
    for (std::string w; words >> w;) args.push_back(w);
    const ParseResult r = parse_arguments(args);
    ASSERT_EQ(r.outcome, ParseOutcome::run) << r.error;
    const std::vector<TargetSpec> specs = picked_target_specs(s.boxes());
    ASSERT_EQ(r.options.targets.size(), specs.size());
    for (size_t i = 0; i < specs.size(); ++i) {
        EXPECT_EQ(r.options.targets[i].id, specs[i].id);
        EXPECT_EQ(r.options.targets[i].rect, specs[i].rect);
        EXPECT_EQ(r.options.targets[i].frame, specs[i].frame);
        EXPECT_TRUE(r.options.targets[i].frame_given);
    }
}

TEST(PickView, FramesLargerThanTheScreenAreShrunkKeepingTheirShape) {
    const struct {
        int w, h, screen_w, screen_h;
        int window_w, window_h;
    } cases[] = {
        {320, 240, 1280, 1024, 320, 240},      // fits: never enlarged
        {1920, 1080, 1280, 1024, 1280, 720},   // too wide
        {1080, 1920, 1280, 1024, 549, 976},    // a phone's upright picture: too high (title bar kept free)
        {3840, 2160, 1920, 1080, 1835, 1032},  // a 4K frame on a full HD screen
        {1280, 976, 1280, 1024, 1280, 976},    // exactly the room there is
    };
    for (const auto& c : cases) {
        const PickView v = fit_view(c.w, c.h, c.screen_w, c.screen_h);
        EXPECT_EQ(v.window_width, c.window_w) << c.w << "x" << c.h;
        EXPECT_EQ(v.window_height, c.window_h) << c.w << "x" << c.h;
    }
}

TEST(PickView, WindowPointsMapToPicturePixels) {
    const PickView v = fit_view(1920, 1080, 1280, 1024);  // two thirds
    EXPECT_EQ(v.to_picture({0, 0}).x, 0);
    EXPECT_EQ(v.to_picture({1280, 720}).x, 1920);
    EXPECT_EQ(v.to_picture({1280, 720}).y, 1080);
    EXPECT_EQ(v.to_picture({2000, -5}).x, 1920);  // beyond the window: its edge
    EXPECT_EQ(v.to_picture({2000, -5}).y, 0);
    EXPECT_EQ(v.to_picture({100, 200}).x, 150);
    EXPECT_EQ(v.to_picture({100, 200}).y, 300);
    // A box drawn on the picture lands where the same drag would have made it.
    const Rect box{150, 300, 300, 150};
    const Rect w = v.to_window(box);
    EXPECT_EQ(w, (Rect{100, 200, 200, 100}));
    const PickPoint a = v.to_picture({w.x, w.y}), b = v.to_picture({w.right(), w.bottom()});
    EXPECT_EQ((Rect{a.x, a.y, b.x - a.x, b.y - a.y}), box);

    const PickView same = fit_view(320, 240, 1280, 1024);
    EXPECT_EQ(same.to_picture({37, 211}).x, 37);
    EXPECT_EQ(same.to_picture({37, 211}).y, 211);
}

}  // namespace
}  // namespace qx_redact

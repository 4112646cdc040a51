// The appearance tracker on generated walking scenes: size changes, a look-alike passing in front, a
// walker of other colours crossing the other way,
// frames fed backward, a target hidden behind a pillar, frames of every depth.
#include <qx/image/convert.h>
#include <qx/tracker/tracking_v4.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "walking_scene.h"

namespace {

using qx_test::Figure;
using qx_test::Pillar;
using qx_test::WalkingScene;

struct FreeV4 {
    void operator()(qx_V4Tracking_ct* t) const { QX_V4_TrackingFree(t); }
};
using Tracker = std::unique_ptr<qx_V4Tracking_ct, FreeV4>;

constexpr uint8_t kRed[3] = {40, 40, 190}, kBlue[3] = {170, 90, 40};

Figure figure(qx_rectF_st from, qx_rectF_st to, const uint8_t* coat, int pattern) {
    return {from, to, {coat[0], coat[1], coat[2]}, pattern};
}

// A frame of the scene in a bitmap of the given depth (8 grey, 16 grey, 24 or 32 bits).
class SceneFrame {
public:
    explicit SceneFrame(int bits) : bits_(bits) {
        QX_BMP_SetInfo(&colour_, WalkingScene::kWidth, WalkingScene::kHeight, 24, WalkingScene::kWidth * 3,
                       bgr_.data());
        if (bits_ != 24) {
            EXPECT_GT(QX_BMP_Alloc(&other_, WalkingScene::kWidth, WalkingScene::kHeight, bits_, 0), 0);
        }
    }
    ~SceneFrame() { QX_BMP_Free(&other_); }
    SceneFrame(const SceneFrame&) = delete;
    SceneFrame& operator=(const SceneFrame&) = delete;

    const qx_bitmap_st* render(const WalkingScene& scene, int n) {
        scene.render(n, bgr_.data(), WalkingScene::kWidth * 3);
        if (bits_ == 24) return &colour_;
        EXPECT_EQ(0, bits_ == 32 ? QX_BMP_Convert(&colour_, &other_) : QX_BMP_ConvertRgbToGray(&colour_, &other_));
        return &other_;
    }

private:
    int bits_;
    std::vector<uint8_t> bgr_ = std::vector<uint8_t>(size_t{WalkingScene::kWidth} * 3 * WalkingScene::kHeight);
    qx_bitmap_st colour_{}, other_{};
};

struct Step {
    int frame, state;
    qx_rect_st box;
    float confidence;
};

// Anchors figure `target` at the first frame of `order` and searches the others in that order.
std::vector<Step> follow(const WalkingScene& scene, size_t target, const std::vector<int>& order, int bits = 24) {
    SceneFrame frame(bits);
    const qx_rect_st anchor = scene.truth(target, order.front());
    Tracker t(QX_V4_TrackingInit(nullptr, frame.render(scene, order.front()), &anchor));
    EXPECT_TRUE(t);
    std::vector<Step> steps;
    if (!t) return steps;
    for (size_t k = 1; k < order.size(); ++k) {
        Step s{order[k], 0, {}, 0};
        s.state = QX_V4_TrackingSearch(t.get(), frame.render(scene, s.frame), &s.box);
        qx_V4_trackingResult_st r{};
        EXPECT_EQ(0, QX_V4_TrackingGetResult(t.get(), &r));
        s.confidence = r.confidence;
        steps.push_back(s);
    }
    return steps;
}

std::vector<int> forward(int frames) {
    std::vector<int> order(frames);
    for (int n = 0; n < frames; ++n) order[n] = n;
    return order;
}

std::vector<int> backward(int frames) {
    std::vector<int> order = forward(frames);
    std::reverse(order.begin(), order.end());
    return order;
}

double successRate(const WalkingScene& scene, size_t target, const std::vector<Step>& steps) {
    int hits = 0;
    for (const Step& s : steps)
        if (WalkingScene::intersectionOverUnion(s.box, scene.truth(target, s.frame)) >= 0.5) ++hits;
    return steps.empty() ? 0 : static_cast<double>(hits) / steps.size();
}

// A figure that walks away (shrinking to half) and one that comes near, each alone.
const WalkingScene kWalksAway(100, {figure({30, 40, 36, 110}, {230, 100, 18, 55}, kRed, 0)});
const WalkingScene kComesNear(100, {figure({240, 110, 16, 48}, {60, 40, 40, 120}, kBlue, 2)});
// A look-alike (same coat, another print) crosses in front of the target.
const WalkingScene kLookAlikeInFront(90, {figure({20, 70, 30, 90}, {260, 70, 30, 90}, kRed, 0),
                                          figure({270, 75, 30, 90}, {30, 75, 30, 90}, kRed, 1)});

struct SceneCase {
    std::string name;
    const WalkingScene* scene;
    size_t target;
    bool reversed;
};

class TrackingV4Scenes : public ::testing::TestWithParam<SceneCase> {};

TEST_P(TrackingV4Scenes, StaysOnTheTarget) {
    const SceneCase& c = GetParam();
    const WalkingScene& scene = *c.scene;
    const std::vector<Step> steps = follow(scene, c.target,
                                           c.reversed ? backward(scene.frames()) : forward(scene.frames()));
    ASSERT_FALSE(steps.empty());
    // Frames where the target is mostly hidden by the look-alike do not count.
    int hits = 0, seen = 0;
    for (const Step& s : steps) {
        if (scene.visible(c.target, s.frame) < 0.5) continue;
        ++seen;
        if (WalkingScene::intersectionOverUnion(s.box, scene.truth(c.target, s.frame)) >= 0.5) ++hits;
    }
    std::printf("%s: success %d of %d visible frames\n", c.name.c_str(), hits, seen);
    EXPECT_GE(hits, seen * 95 / 100);
    // Ends on the target with its size.
    const Step& last = steps.back();
    const qx_rect_st truth = scene.truth(c.target, last.frame);
    EXPECT_GE(WalkingScene::intersectionOverUnion(last.box, truth), 0.6);
    EXPECT_NEAR(last.box.height, truth.height, 0.15 * truth.height);
    EXPECT_EQ(QX_V4_FOUND, last.state);
}

INSTANTIATE_TEST_SUITE_P(Clips, TrackingV4Scenes,
                         ::testing::Values(SceneCase{"walks_away", &kWalksAway, 0, false},
                                           SceneCase{"comes_near", &kComesNear, 0, false},
                                           SceneCase{"walks_away_fed_backward", &kWalksAway, 0, true},
                                           SceneCase{"look_alike_in_front", &kLookAlikeInFront, 0, false},
                                           SceneCase{"look_alike_in_front_fed_backward", &kLookAlikeInFront, 0, true},
                                           SceneCase{"the_look_alike_itself", &kLookAlikeInFront, 1, false}),
                         [](const auto& info) { return info.param.name; });

TEST(TrackingV4, ConfidenceFallsWhileTheTargetIsHidden) {
    // 2 pixels a frame behind a pillar 70 wide: fully hidden for about 20 frames.
    const WalkingScene scene(110, {figure({20, 70, 28, 84}, {240, 70, 28, 84}, kBlue, 1)}, {Pillar{130, 70}});
    const std::vector<Step> steps = follow(scene, 0, forward(scene.frames()));
    int hidden = 0;
    for (const Step& s : steps) {
        const double visible = scene.visible(0, s.frame);
        if (visible == 0) {
            ++hidden;
            EXPECT_NE(QX_V4_FOUND, s.state) << "frame " << s.frame;
            EXPECT_LT(s.confidence, 0.5f) << "frame " << s.frame;
        } else if (visible == 1) {
            EXPECT_GE(s.confidence, 0.5f) << "frame " << s.frame;
        }
    }
    EXPECT_GE(hidden, 15);
    // Found again once it is out: the motion carried the search along.
    const Step& last = steps.back();
    EXPECT_EQ(QX_V4_FOUND, last.state);
    EXPECT_GE(WalkingScene::intersectionOverUnion(last.box, scene.truth(0, last.frame)), 0.6);
}

// A walker of other colours crosses in front of the target the other way and hides it for a while.
// Across the crossing the tracker must not take the crosser for the target: a box on the crosser is
// never reported found with a high confidence, the hidden frames are not found, and the target is
// found again, on its own path, once it is out.
struct CrossingCase {
    std::string name;
    WalkingScene scene;
    bool reversed;
};

void PrintTo(const CrossingCase& c, std::ostream* os) { *os << c.name; }

class TrackingV4Crossing : public ::testing::TestWithParam<CrossingCase> {};

TEST_P(TrackingV4Crossing, KeepsTheTargetAcrossTheCrosser) {
    const CrossingCase& c = GetParam();
    const WalkingScene& scene = c.scene;
    const std::vector<Step> steps = follow(scene, 0, c.reversed ? backward(scene.frames()) : forward(scene.frames()));
    ASSERT_FALSE(steps.empty());
    int hidden = 0;
    for (const Step& s : steps) {
        const qx_rect_st target = scene.truth(0, s.frame), crosser = scene.truth(1, s.frame);
        const double onTarget = WalkingScene::intersectionOverUnion(s.box, target);
        const double onCrosser = WalkingScene::intersectionOverUnion(s.box, crosser);
        if (onCrosser > onTarget && onTarget < 0.5) {
            EXPECT_NE(QX_V4_FOUND, s.state) << "frame " << s.frame << ": the crosser reported found";
            EXPECT_LT(s.confidence, 0.5f) << "frame " << s.frame << ": the crosser reported with confidence";
        }
        if (scene.visible(0, s.frame) < 0.5) {
            ++hidden;
            EXPECT_NE(QX_V4_FOUND, s.state) << "frame " << s.frame << ": a hidden target reported found";
        }
    }
    EXPECT_GE(hidden, 3);
    const Step& last = steps.back();
    EXPECT_EQ(QX_V4_FOUND, last.state);
    EXPECT_GE(WalkingScene::intersectionOverUnion(last.box, scene.truth(0, last.frame)), 0.6);
    EXPECT_GE(last.confidence, 0.8f);
}

constexpr uint8_t kGreen[3] = {60, 150, 60}, kYellow[3] = {40, 190, 200};

// The target in red walks right; the crosser, nearer the camera and a little larger, walks left.
const WalkingScene kCrossedInFront(90, {figure({20, 70, 30, 90}, {260, 70, 30, 90}, kRed, 0),
                                        figure({270, 66, 34, 100}, {20, 66, 34, 100}, kBlue, 1)});
// The same with a slower target walking away (shrinking), crossed by a fast walker.
const WalkingScene kWalksAwayCrossed(100, {figure({40, 60, 36, 104}, {200, 80, 24, 70}, kGreen, 2),
                                           figure({290, 62, 38, 110}, {-20, 62, 38, 110}, kYellow, 0)});

INSTANTIATE_TEST_SUITE_P(Clips, TrackingV4Crossing,
                         ::testing::Values(CrossingCase{"crossed_in_front", kCrossedInFront, false},
                                           CrossingCase{"crossed_in_front_fed_backward", kCrossedInFront, true},
                                           CrossingCase{"walks_away_crossed", kWalksAwayCrossed, false}),
                         [](const auto& info) { return info.param.name; });

TEST(TrackingV4, FramesOfEveryDepth) {
    for (const int bits : {8, 16, 32}) {
        const std::vector<Step> steps = follow(kComesNear, 0, forward(kComesNear.frames()), bits);
        EXPECT_GE(successRate(kComesNear, 0, steps), 0.9) << bits << " bits";
    }
}

}  // namespace

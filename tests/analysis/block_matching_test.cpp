// Block matching: SAD finds a block moved by a known offset (inside the window, at its edges,
// with the window cut by the frame), misses one moved partly out of the frame, rejects one that is
// not there and accepts only on the sum over the whole block; edge matching finds its own target,
// reports the first of equal candidates, scales back from the working space; the refusals of both.
#include <qx/analysis/block_matching.h>

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "test_image.h"

namespace {

using qx_test::TestImage;

constexpr int kW = 64, kH = 48;

std::vector<uint8_t> texture(unsigned seed, int width = kW, int height = kH) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> f(static_cast<size_t>(width) * height);
    for (uint8_t& v : f) v = static_cast<uint8_t>(rng());
    return f;
}

// frame with the block of `from` at (x, y) copied to (x + dx, y + dy) over a fresh texture.
std::vector<uint8_t> moved(const std::vector<uint8_t>& from, const qx_bounds_st& b, int dx, int dy) {
    std::vector<uint8_t> to = texture(99);
    for (int y = b.top; y < b.bottom; ++y)
        for (int x = b.left; x < b.right; ++x) to[(y + dy) * kW + x + dx] = from[y * kW + x];
    return to;
}

TEST(SadMatching, FindsTheBlockMovedByAKnownOffset) {
    const std::vector<uint8_t> first = texture(1);
    struct Case {
        const char* name;
        qx_bounds_st block;
        int dx, dy;
    } cases[] = {
        {"still", {20, 16, 32, 26}, 0, 0},
        {"inside", {20, 16, 32, 26}, 3, -2},
        {"window_top_left", {20, 16, 32, 26}, -6, -5},      // the first candidate: half the block back
        {"window_last_candidate", {20, 16, 32, 26}, 5, 4},  // candidates stop one short of the window's end
        {"window_cut_by_frame", {2, 1, 14, 11}, -2, -1},   // the window starts outside: clipped to 0
        {"bottom_right", {50, 36, 62, 46}, 1, 1},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> templ(static_cast<size_t>(c.block.right - c.block.left) * (c.block.bottom - c.block.top));
        ASSERT_EQ(QX_BMA_SADInit(first.data(), kW, kH, templ.data(), &c.block), 0) << c.name;
        const std::vector<uint8_t> next = moved(first, c.block, c.dx, c.dy);
        qx_point_st found{-7, -7};
        ASSERT_EQ(QX_BMA_SADMatching(next.data(), kW, kH, templ.data(), &c.block, &found), 1) << c.name;
        EXPECT_EQ(found.x, c.block.left + c.dx) << c.name;
        EXPECT_EQ(found.y, c.block.top + c.dy) << c.name;
    }
}

TEST(SadMatching, RejectsABlockThatIsNotThere) {
    const std::vector<uint8_t> first = texture(1), other = texture(2);
    const qx_bounds_st block{20, 16, 32, 26};
    std::vector<uint8_t> templ(12 * 10);
    ASSERT_EQ(QX_BMA_SADInit(first.data(), kW, kH, templ.data(), &block), 0);
    qx_point_st found{-7, -7};
    EXPECT_EQ(QX_BMA_SADMatching(other.data(), kW, kH, templ.data(), &block, &found), 0);
    EXPECT_EQ(found.x, -7);
    EXPECT_EQ(found.y, -7);
}

TEST(SadMatching, ABlockMovedPartlyOutOfTheFrameIsNotFound) {
    // Only the part inside is copied over; the window is clipped, so no candidate reads past the
    // frame and none matches.
    const std::vector<uint8_t> first = texture(1);
    const qx_bounds_st block{50, 30, 62, 40};
    std::vector<uint8_t> templ(12 * 10);
    ASSERT_EQ(QX_BMA_SADInit(first.data(), kW, kH, templ.data(), &block), 0);
    std::vector<uint8_t> next = texture(99);
    const int dx = 5;  // columns 55 .. 66: the last three fall outside
    for (int y = block.top; y < block.bottom; ++y)
        for (int x = block.left; x + dx < kW; ++x) next[y * kW + x + dx] = first[y * kW + x];
    qx_point_st found{-7, -7};
    EXPECT_EQ(QX_BMA_SADMatching(next.data(), kW, kH, templ.data(), &block, &found), 0);
    EXPECT_EQ(found.x, -7);
}

TEST(SadMatching, AcceptsOnlyOnTheWholeBlock) {
    // The block's first row reappears exactly at its own place, the rows below do not.
    const std::vector<uint8_t> first = texture(1);
    const qx_bounds_st block{20, 16, 32, 26};
    std::vector<uint8_t> templ(12 * 10);
    ASSERT_EQ(QX_BMA_SADInit(first.data(), kW, kH, templ.data(), &block), 0);
    std::vector<uint8_t> next = texture(3);
    for (int x = block.left; x < block.right; ++x) next[block.top * kW + x] = first[block.top * kW + x];
    qx_point_st found{-7, -7};
    EXPECT_EQ(QX_BMA_SADMatching(next.data(), kW, kH, templ.data(), &block, &found), 0);
    // A whole block with a total difference of 9 spread over its rows is accepted, 10 is not.
    for (auto [total, want] : {std::pair{9, 1}, std::pair{10, 0}}) {
        std::vector<uint8_t> near = moved(first, block, 0, 0);
        for (int k = 0; k < total; ++k) {
            uint8_t& p = near[(block.top + k) * kW + block.left + 1];
            p = static_cast<uint8_t>(p < 255 ? p + 1 : p - 1);
        }
        EXPECT_EQ(QX_BMA_SADMatching(near.data(), kW, kH, templ.data(), &block, &found), want) << "total " << total;
    }
}

TEST(SadRefusals, Codes) {
    const std::vector<uint8_t> frame = texture(1);
    std::vector<uint8_t> templ(kW * kH, 0xAB);
    qx_point_st found{};
    const qx_bounds_st ok{1, 1, 5, 5}, rightAtEdge{60, 1, kW, 5}, bottomAtEdge{1, 40, 5, kH}, left{-1, 1, 5, 5}, up{1, -1, 5, 5},
        inverted{6, 1, 5, 5}, upsideDown{1, 6, 5, 5}, empty{3, 4, 9, 4};
    struct Row {
        const char* name;
        const uint8_t* frame;
        int width, height;
        uint8_t* templ;
        const qx_bounds_st* block;
        int init, match;
    } rows[] = {
        {"null_frame", nullptr, kW, kH, templ.data(), &ok, -1, -1},
        {"null_template", frame.data(), kW, kH, nullptr, &ok, -1, -1},
        {"null_block", frame.data(), kW, kH, templ.data(), nullptr, -1, -1},
        {"zero_width", frame.data(), 0, kH, templ.data(), &ok, -1, -1},
        {"right_at_frame_edge", frame.data(), kW, kH, templ.data(), &rightAtEdge, -1, -1},
        {"bottom_at_frame_edge", frame.data(), kW, kH, templ.data(), &bottomAtEdge, -1, -1},
        {"left_outside", frame.data(), kW, kH, templ.data(), &left, -1, -1},
        {"top_outside", frame.data(), kW, kH, templ.data(), &up, -1, -1},
        {"inverted", frame.data(), kW, kH, templ.data(), &inverted, -1, -1},
        {"upside_down", frame.data(), kW, kH, templ.data(), &upsideDown, -1, -1},
        {"empty_block", frame.data(), kW, kH, templ.data(), &empty, 0, 0},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(QX_BMA_SADInit(r.frame, r.width, r.height, r.templ, r.block), r.init) << r.name;
        EXPECT_EQ(QX_BMA_SADMatching(r.frame, r.width, r.height, r.templ, r.block, &found), r.match) << r.name;
    }
    EXPECT_EQ(templ[0], 0xAB);  // nothing copied by the empty block or the refusals
    EXPECT_EQ(QX_BMA_SADMatching(frame.data(), kW, kH, templ.data(), &ok, nullptr), -1);
}

// ---- edge matching ----------------------------------------------------------------------------

// Blocks of random levels 8 pixels wide: Canny finds their borders.
TestImage blocky(int width, int height, unsigned seed) {
    std::mt19937 rng(seed);
    TestImage img(width, height, 8);
    std::vector<uint8_t> levels(static_cast<size_t>(width / 8 + 1) * (height / 8 + 1));
    for (uint8_t& v : levels) v = static_cast<uint8_t>(rng() % 4 * 80);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) img.set(x, y, levels[(y / 8) * (width / 8 + 1) + x / 8]);
    return img;
}

TEST(EdgeMatching, FindsItsOwnTarget) {
    const TestImage frame = blocky(256, 256, 4);
    const qx_rect_st target{100, 90, 40, 32};
    TestImage templ(40, 32, 8), score(256, 256, 8);
    ASSERT_EQ(QX_BMA_EdgeExactlyMatchingInit(frame.bmp(), templ.bmp(), &target), 0);
    qx_point_st best{-1, -1};
    const int share = QX_BMA_EdgeExactlyMatching(frame.bmp(), templ.bmp(), score.bmp(), &target, &best, 0);
    EXPECT_GE(share, 900);
    EXPECT_LE(share, 1000);
    EXPECT_NEAR(best.x, target.x, 2);
    EXPECT_NEAR(best.y, target.y, 2);
    // The score of the best candidate sits at the block's centre.
    EXPECT_NEAR(static_cast<double>(score.at(best.x + 20, best.y + 16)), share * 255.0 / 1000, 1.0);
}

TEST(EdgeMatching, UniformFrameReportsTheFirstCandidate) {
    TestImage frame(256, 256, 16), templ(40, 32, 8), score(256, 256, 16);
    frame.fill(1234);
    const qx_rect_st target{100, 90, 40, 32};
    ASSERT_EQ(QX_BMA_EdgeExactlyMatchingInit(frame.bmp(), templ.bmp(), &target), 0);
    qx_point_st best{-1, -1};
    EXPECT_EQ(QX_BMA_EdgeExactlyMatching(frame.bmp(), templ.bmp(), score.bmp(), &target, &best, 0), 1000);
    EXPECT_EQ(best.x, 100 - 20);  // window: twice the target, centred
    EXPECT_EQ(best.y, 90 - 16);
    EXPECT_EQ(score.at(best.x + 20, best.y + 16), 65535u);
}

TEST(EdgeMatching, ScalesFromTheWorkingSpaceBack) {
    // 1024 x 512: scales 0.25 and 0.5. Window (320, 160, 320, 160) becomes (80, 80, 80, 80);
    // its first candidate comes back as (320, 160).
    TestImage frame(1024, 512, 8), templ(40, 40, 8), score(300, 200, 8);
    frame.fill(50);
    const qx_rect_st target{400, 200, 160, 80};
    ASSERT_EQ(QX_BMA_EdgeExactlyMatchingInit(frame.bmp(), templ.bmp(), &target), 0);
    qx_point_st best{-1, -1};
    EXPECT_EQ(QX_BMA_EdgeExactlyMatching(frame.bmp(), templ.bmp(), score.bmp(), &target, &best, 0), 1000);
    EXPECT_EQ(best.x, 320);
    EXPECT_EQ(best.y, 160);
}

TEST(EdgeMatchingRefusals, Codes) {
    const TestImage frame = blocky(256, 256, 4);
    TestImage templ(40, 32, 8), small(39, 32, 8), templ16(40, 32, 16), score(256, 256, 8), score16(256, 256, 16),
        smallScore(255, 256, 8), colour(256, 256, 24);
    const qx_rect_st target{100, 90, 40, 32}, outside{230, 90, 40, 32}, left{-1, 90, 40, 32}, tiny{100, 90, 2, 32},
        zero{100, 90, 0, 32};
    qx_point_st best{};
    struct InitRow {
        const char* name;
        const qx_bitmap_st* frame;
        qx_bitmap_st* templ;
        const qx_rect_st* target;
        int code;
    } inits[] = {
        {"null_frame", nullptr, templ.bmp(), &target, -1},  {"null_template", frame.bmp(), nullptr, &target, -1},
        {"null_target", frame.bmp(), templ.bmp(), nullptr, -1}, {"colour_frame", colour.bmp(), templ.bmp(), &target, -3},
        {"template_16bit", frame.bmp(), templ16.bmp(), &target, -3}, {"target_past_right", frame.bmp(), templ.bmp(), &outside, -2},
        {"target_left_of_frame", frame.bmp(), templ.bmp(), &left, -2}, {"target_too_thin", frame.bmp(), templ.bmp(), &tiny, -2},
        {"target_empty", frame.bmp(), templ.bmp(), &zero, -2},
    };
    for (const InitRow& r : inits) EXPECT_EQ(QX_BMA_EdgeExactlyMatchingInit(r.frame, r.templ, r.target), r.code) << r.name;

    struct MatchRow {
        const char* name;
        const qx_bitmap_st* frame;
        const qx_bitmap_st* templ;
        qx_bitmap_st* score;
        const qx_rect_st* target;
        qx_point_st* best;
        int code;
    } matches[] = {
        {"null_frame", nullptr, templ.bmp(), score.bmp(), &target, &best, -1},
        {"null_score", frame.bmp(), templ.bmp(), nullptr, &target, &best, -1},
        {"null_template", frame.bmp(), nullptr, score.bmp(), &target, &best, -1},
        {"null_target", frame.bmp(), templ.bmp(), score.bmp(), nullptr, &best, -1},
        {"null_best", frame.bmp(), templ.bmp(), score.bmp(), &target, nullptr, -1},
        {"colour_frame", colour.bmp(), templ.bmp(), colour.bmp(), &target, &best, -3},
        {"template_16bit", frame.bmp(), templ16.bmp(), score.bmp(), &target, &best, -3},
        {"score_other_size", frame.bmp(), templ.bmp(), score16.bmp(), &target, &best, -3},
        {"template_too_small", frame.bmp(), small.bmp(), score.bmp(), &target, &best, -8},
        {"score_too_small", frame.bmp(), templ.bmp(), smallScore.bmp(), &target, &best, -8},
        {"target_empty", frame.bmp(), templ.bmp(), score.bmp(), &zero, &best, -2},
    };
    for (const MatchRow& r : matches)
        EXPECT_EQ(QX_BMA_EdgeExactlyMatching(r.frame, r.templ, r.score, r.target, r.best, 0), r.code) << r.name;
}

}  // namespace

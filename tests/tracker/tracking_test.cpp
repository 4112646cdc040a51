// The tracker's worked cases: window arithmetic, dominant colours, accepted and rejected moves,
// refusals, log lines.
#include <qx/tracker/tracking.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "../analysis/test_image.h"
#include "debug_lines.h"
#include "search_window.h"

namespace {

using qx_test::DebugLines;
using qx_test::TestImage;

// Frees the tracker on every way out of a test, including a failed ASSERT that returns early.
struct TrackerFree {
    void operator()(qx_CBTracking_ct* t) const { QX_V3_TrackingFree(t); }
};
using Tracker = std::unique_ptr<qx_CBTracking_ct, TrackerFree>;

// Written 0xRRGGBB. The five fall into different colour cells (292, 78, 105, 409 and 118 by
// indexOf), so none is mistaken for another.
constexpr uint32_t kGray = 0x808080, kRed = 0xD03030, kGreen = 0x30B030, kBlue = 0x3070D0, kYellow = 0xD0D030;

void paint(TestImage& img, const qx_rect_st& r, uint32_t colour) {
    for (int y = r.y; y < r.y + r.height; ++y)
        for (int x = r.x; x < r.x + r.width; ++x) img.set(x, y, colour);
}

// A textured target: red and green in unequal bands, a blue column, a yellow corner.
void paintTextured(TestImage& img, const qx_rect_st& r) {
    for (int v = 0; v < r.height; ++v)
        for (int u = 0; u < r.width; ++u) {
            // Each row shifts the bands two columns to the left, so they would land on themselves
            // when moved 2 right and 1 up. The blue column and the yellow corner settle such ties.
            // In a 40 x 30 target blue is column 13, and yellow starts at column 31, row 23.
            uint32_t c = (u + 2 * v) % 9 < 6 ? kRed : kGreen;
            if (u == r.width / 3) c = kBlue;
            if (u > r.width * 3 / 4 && v > r.height * 3 / 4) c = kYellow;
            img.set(r.x + u, r.y + v, c);
        }
}

bool sameRect(const qx_rect_st& a, const qx_rect_st& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

std::string str(const qx_rect_st& r) {
    return "(" + std::to_string(r.x) + ", " + std::to_string(r.y) + ", " + std::to_string(r.width) + ", " +
           std::to_string(r.height) + ")";
}

// left and right bound the pixels searched, nx is right - left - width, and columns counts the
// positions from left on, including the present one.
struct WindowCase {
    const char* name;
    qx_rect_st previous;
    int left, right, nx, columns;
};

TEST(TrackingWindow, WorkedNumbers) {
    // The numbers fit a margin of a fifth of the width, rounded down: 10 for 50, 0 for 4. In the
    // middle, 100 - 10 = 90 and 150 + 10 = 160, so nx = 160 - 90 - 50 = 20. A target as wide as
    // the frame gives 639 - 0 - 640 = -1. In each case columns is the larger of nx and previous.x
    // - left + 1, so it never falls below 1; at the right edge that is 590 - 580 + 1 = 11 against
    // 9.
    const WindowCase cases[] = {
        {"middle", {100, 100, 50, 50}, 90, 160, 20, 20},
        {"left_edge", {0, 100, 50, 50}, 0, 60, 10, 10},
        // Clamped at column 639: the arithmetic stops at 588, the present position 590 is added.
        {"right_edge", {590, 100, 50, 50}, 580, 639, 9, 11},
        {"spans_the_frame", {0, 100, 640, 50}, 0, 639, -1, 1},
        {"too_small_to_move", {5, 100, 4, 50}, 5, 9, 0, 1},
    };
    for (const WindowCase& c : cases) {
        SCOPED_TRACE(c.name);
        const qx::tracker::SearchWindow w = qx::tracker::searchWindow(c.previous, 640, 480);
        EXPECT_EQ(c.left, w.left);
        EXPECT_EQ(c.right, w.right);
        EXPECT_EQ(c.nx, w.nx);
        EXPECT_EQ(c.columns, w.columns);
    }
    // Rows follow the same rules: 90 .. 159 around (100, 100, 50, 50).
    const qx::tracker::SearchWindow w = qx::tracker::searchWindow({100, 100, 50, 50}, 640, 480);
    EXPECT_EQ(90, w.top);
    EXPECT_EQ(160, w.bottom);
    EXPECT_EQ(20, w.ny);
}

// Init prints each slot as "index, weight" on the debug channel.
struct ColourCase {
    const char* name;
    int height;
    std::vector<uint32_t> rowColours;  // colour of each target row, top first
    std::vector<std::string> slots;
};

// Keeps the top three bits of each channel, blue most significant, giving 0 to 511. kRed has blue
// 1, green 1, red 6: 64 + 8 + 6 = 78. This order decides ties, so red (78) comes before green
// (105) and blue (409).
int indexOf(uint32_t rgb) {
    const int b = rgb & 0xFF, g = rgb >> 8 & 0xFF, r = rgb >> 16 & 0xFF;
    return (b >> 5) * 64 + (g >> 5) * 8 + (r >> 5);
}

// The newline belongs to the expected text because the captured lines are compared whole.
std::string slot(uint32_t rgb, const char* weight) { return std::to_string(indexOf(rgb)) + ", " + weight + "\n"; }

TEST(TrackingInit, DominantColours) {
    const std::string empty = "-1, 0.000000\n";
    const ColourCase cases[] = {
        {"uniform", 6, {kRed, kRed, kRed, kRed, kRed, kRed}, {slot(kRed, "1.000000"), empty, empty, empty, empty}},
        // Height 10 counts rows 3 to 9: the three green rows on top do not count.
        {"upper_30_percent_left_out", 10, {kGreen, kGreen, kGreen, kRed, kRed, kRed, kRed, kRed, kRed, kRed},
         {slot(kRed, "1.000000"), empty, empty, empty, empty}},
        // Height 3 counts every row; equal counts come lowest index first.
        {"height_3_ties", 3, {kRed, kBlue, kGreen},
         {slot(kRed, "0.333333"), slot(kGreen, "0.333333"), slot(kBlue, "0.333333"), empty, empty}},
    };
    for (const ColourCase& c : cases) {
        SCOPED_TRACE(c.name);
        TestImage frame(64, 48, 24);
        frame.fill(kGray);
        // Each strip is 8 x 1, so every row weighs the same: with height 3, a colour has 8 of 24
        // pixels, or 0.333333.
        for (int v = 0; v < c.height; ++v) paint(frame, {10, 5 + v, 8, 1}, c.rowColours[v]);
        // Must exist before Init runs, since the slots are printed during that call.
        DebugLines debug;
        const qx_rect_st target{10, 5, 8, c.height};
        Tracker t(QX_V3_TrackingInit(nullptr, frame.bmp(), &target));
        ASSERT_TRUE(t);
        std::vector<std::string> printed;
        // Other messages share the channel. The filter keeps the five slots and the target
        // rectangle, which is printed after them.
        for (const std::string& l : debug.lines())
            if (l.find(", ") != std::string::npos && l.find("CS[") == std::string::npos) printed.push_back(l);
        // Must stop the test on a mismatch, because the checks below index printed up to 5.
        ASSERT_EQ(6u, printed.size());
        for (int i = 0; i < 5; ++i) EXPECT_EQ(c.slots[i], printed[i]) << "slot " << i;
        EXPECT_EQ("10, 5, 8, " + std::to_string(c.height) + "\n", printed[5]);
    }
}

// Both painters receive the original target, so the second can place it elsewhere relative to
// where the search starts.
struct SearchCase {
    const char* name;
    int width, height;
    qx_rect_st target;
    std::function<void(TestImage&, const qx_rect_st&)> first;   // the frame Init learns from
    std::function<void(TestImage&, const qx_rect_st&)> second;  // the frame searched
    int result;
    qx_rect_st expected;
    int accepted;
    float columnDistance, rowDistance;  // negative: not checked
};

TEST(TrackingSearch, WorkedCases) {
    const auto grayWith = [](uint32_t colour) {
        // The colour is captured by value because the painter outlives the call that made it; the
        // same holds for dx and dy in movedBy.
        return [colour](TestImage& f, const qx_rect_st& r) {
            f.fill(kGray);
            paint(f, r, colour);
        };
    };
    const auto gray = [](TestImage& f, const qx_rect_st&) { f.fill(kGray); };
    const auto textured = [](TestImage& f, const qx_rect_st& r) {
        f.fill(kGray);
        paintTextured(f, r);
    };
    const auto movedBy = [](int dx, int dy) {
        return [dx, dy](TestImage& f, const qx_rect_st& r) {
            f.fill(kGray);
            paintTextured(f, {r.x + dx, r.y + dy, r.width, r.height});
        };
    };
    // All 50 columns lose 50 red pixels each: the root of the summed squares is 50 x sqrt(50), and
    // dividing by the 50 columns gives 50 / sqrt(50), about 7.07. For the 50 x 10 target the same
    // sum gives 10 / sqrt(50) for columns and 50 / sqrt(10) for rows.
    const float vanished50 = 50 / std::sqrt(50.0f);
    // The move by (3, -2) stays within the margins of 8 columns and 6 rows that a 40 x 30 target
    // has. In the vanished cases every candidate is equally bad, yet the output is the start and
    // not the first candidate, because the move is rejected. For the edge target the window
    // arithmetic ends at column 158 and row 118, short of its place at (160, 120).
    const SearchCase cases[] = {
        {"spans_the_frame", 60, 40, {0, 10, 60, 20}, textured, textured, 1, {0, 10, 60, 20}, 0, -1, -1},
        {"unchanged_frame_stays", 200, 150, {70, 50, 40, 30}, textured, textured, 1000, {70, 50, 40, 30}, 1, 0, 0},
        {"moved_target_is_found", 200, 150, {70, 50, 40, 30}, textured, movedBy(3, -2), 1000, {73, 48, 40, 30}, 1, 0, 0},
        {"vanished_50x50_stays", 640, 480, {100, 100, 50, 50}, grayWith(kRed), gray, 1000, {100, 100, 50, 50}, 0,
         vanished50, vanished50},
        {"vanished_50x10_stays", 640, 480, {100, 100, 50, 10}, grayWith(kRed), gray, 1000, {100, 100, 50, 10}, 0,
         10 / std::sqrt(50.0f), 50 / std::sqrt(10.0f)},
        // Nothing tells the candidates apart: the first in scan order, (left, top), is taken.
        {"uniform_frame_takes_first_candidate", 640, 480, {100, 100, 50, 50}, grayWith(kGray), gray, 1000,
         {90, 90, 50, 50}, 1, 0, 0},
        // At the right and bottom edges the present position is still a candidate.
        {"edge_target_stays", 200, 150, {160, 120, 40, 30}, textured, textured, 1000, {160, 120, 40, 30}, 1, 0, 0},
    };
    for (const SearchCase& c : cases) {
        SCOPED_TRACE(c.name);
        TestImage frame(c.width, c.height, 24);
        c.first(frame, c.target);
        Tracker t(QX_V3_TrackingInit(nullptr, frame.bmp(), &c.target));
        ASSERT_TRUE(t);
        // Repaints the very buffer Init learned from, so the search can only succeed with
        // references the tracker keeps itself.
        c.second(frame, c.target);
        qx_rect_st out{};
        EXPECT_EQ(c.result, QX_V3_TrackingSearch(t.get(), frame.bmp(), &c.target, &out));
        EXPECT_TRUE(sameRect(c.expected, out)) << str(out);
        qx_trackingResult_st r{};
        ASSERT_EQ(0, QX_V3_TrackingGetResult(t.get(), &r));
        EXPECT_EQ(c.result, r.result);
        EXPECT_EQ(c.accepted, r.accepted);
        EXPECT_TRUE(sameRect(out, r.output));
        if (c.columnDistance >= 0) {
            EXPECT_NEAR(c.columnDistance, r.columnDistance, 1e-4);
            EXPECT_NEAR(c.rowDistance, r.rowDistance, 1e-4);
        }
    }
}

TEST(TrackingSearch, RejectedMoveKeepsTheReferences) {
    TestImage frame(640, 480, 24);
    const qx_rect_st target{100, 100, 50, 50};
    frame.fill(kGray);
    paint(frame, target, kRed);
    Tracker t(QX_V3_TrackingInit(nullptr, frame.bmp(), &target));
    ASSERT_TRUE(t);
    TestImage empty(640, 480, 24);
    empty.fill(kGray);
    qx_rect_st out{};
    // Returns 1000 although the move is rejected. Had this search learned from the gray frame, the
    // next one would no longer match red at distance 0.
    ASSERT_EQ(1000, QX_V3_TrackingSearch(t.get(), empty.bmp(), &target, &out));
    // Back where it was: the unchanged references match it exactly.
    ASSERT_EQ(1000, QX_V3_TrackingSearch(t.get(), frame.bmp(), &out, &out));
    qx_trackingResult_st r{};
    ASSERT_EQ(0, QX_V3_TrackingGetResult(t.get(), &r));
    EXPECT_EQ(1, r.accepted);
    EXPECT_TRUE(sameRect(target, out)) << str(out);
    EXPECT_EQ(0.0f, r.columnDistance);
}

TEST(TrackingSearch, Refusals) {
    // The second image differs in width only, which is enough for -8.
    TestImage frame(200, 150, 24), other(100, 150, 24);
    const qx_rect_st target{70, 50, 40, 30};
    frame.fill(kGray);
    paintTextured(frame, target);
    other.fill(kGray);
    Tracker t(QX_V3_TrackingInit(nullptr, frame.bmp(), &target));
    ASSERT_TRUE(t);
    // Recognisable values, compared after the refusals to show that none of them writes to the
    // output.
    qx_rect_st out{1, 2, 3, 4};
    EXPECT_EQ(-1, QX_V3_TrackingSearch(nullptr, frame.bmp(), &target, &out));
    EXPECT_EQ(-1, QX_V3_TrackingSearch(t.get(), nullptr, &target, &out));
    EXPECT_EQ(-1, QX_V3_TrackingSearch(t.get(), frame.bmp(), nullptr, &out));
    EXPECT_EQ(-1, QX_V3_TrackingSearch(t.get(), frame.bmp(), &target, nullptr));
    EXPECT_EQ(-8, QX_V3_TrackingSearch(t.get(), other.bmp(), &target, &out));
    // Copies the header only; the pixels stay shared with frame, which keeps its own height.
    qx_bitmap_st broken = *frame.bmp();
    broken.height = 0;
    EXPECT_EQ(-2, QX_V3_TrackingSearch(t.get(), &broken, &target, &out));
    // 160 and 120 are the last positions where 40 x 30 fits in 200 x 150, so 161 and 121 are one
    // too far. With x at INT32_MAX, x + width does not fit in 32 bits, so the bounds test must not
    // rely on that sum.
    for (qx_rect_st bad : {qx_rect_st{-1, 50, 40, 30}, qx_rect_st{161, 50, 40, 30}, qx_rect_st{70, 121, 40, 30},
                           qx_rect_st{70, 50, 0, 30}, qx_rect_st{INT32_MAX, 50, 40, 30}})
        EXPECT_EQ(-2, QX_V3_TrackingSearch(t.get(), frame.bmp(), &bad, &out)) << str(bad);
    EXPECT_TRUE(sameRect(qx_rect_st{1, 2, 3, 4}, out));
    qx_trackingResult_st r{};
    ASSERT_EQ(0, QX_V3_TrackingGetResult(t.get(), &r));
    EXPECT_EQ(0, r.result);  // nothing searched since Init
    EXPECT_EQ(-1, QX_V3_TrackingGetResult(nullptr, &r));
    EXPECT_EQ(-1, QX_V3_TrackingGetResult(t.get(), nullptr));

    // Gray frames are converted like those of Init, not skipped.
    TestImage gray(200, 150, 8);
    gray.fill(0x80);
    EXPECT_EQ(1000, QX_V3_TrackingSearch(t.get(), gray.bmp(), &target, &out));
}

TEST(TrackingInit, Refusals) {
    TestImage frame(200, 150, 24), other(100, 150, 24);
    frame.fill(kGray);
    other.fill(kGray);
    const qx_rect_st target{70, 50, 40, 30};
    EXPECT_EQ(nullptr, QX_V3_TrackingInit(nullptr, frame.bmp(), nullptr));
    for (qx_rect_st bad : {qx_rect_st{-1, 50, 40, 30}, qx_rect_st{170, 50, 40, 30}, qx_rect_st{70, 50, 40, 0}})
        EXPECT_EQ(nullptr, QX_V3_TrackingInit(nullptr, frame.bmp(), &bad)) << str(bad);

    // A failed Init destroys the tracker it was given (the sanitizer builds see a leak otherwise).
    EXPECT_EQ(nullptr, QX_V3_TrackingInit(QX_V3_TrackingInit(nullptr, frame.bmp(), &target), nullptr, &target));
    EXPECT_EQ(nullptr, QX_V3_TrackingInit(QX_V3_TrackingInit(nullptr, frame.bmp(), &target), frame.bmp(), nullptr));
    // Here the target also ends at column 110, beyond the 100 columns of the other frame.
    EXPECT_EQ(nullptr, QX_V3_TrackingInit(QX_V3_TrackingInit(nullptr, frame.bmp(), &target), other.bmp(), &target));
    // Learning again on the same tracker keeps it.
    Tracker u(QX_V3_TrackingInit(nullptr, frame.bmp(), &target));
    // u keeps ownership while Init gets the bare pointer. If Init returned a different tracker, u
    // would free one that is no longer valid.
    qx_CBTracking_ct* same = u.get();
    EXPECT_EQ(same, QX_V3_TrackingInit(u.get(), frame.bmp(), &target));
    // Both versions accept null, as free() does.
    QX_V3_TrackingFree(nullptr);
    QX_V2_TrackingFree(nullptr);
}

TEST(Tracking, LogLines) {
    TestImage frame(200, 150, 24);
    frame.fill(kGray);
    const qx_rect_st target{70, 50, 40, 30};
    paintTextured(frame, target);
    DebugLines debug;
    Tracker t(QX_V3_TrackingInit(nullptr, frame.bmp(), &target));
    ASSERT_TRUE(t);
    EXPECT_TRUE(debug.hasPart("QX_V3_TrackingInit()"));
    qx_rect_st out{};
    ASSERT_EQ(1000, QX_V3_TrackingSearch(t.get(), frame.bmp(), &target, &out));
    EXPECT_TRUE(debug.hasPart("QX_V3_TrackingSearch()"));
    // The texts must match what is printed, spelling and line ends included. The frame has not
    // changed since Init, so the logged rectangle is the target itself.
    for (const char* line : {"Endter Search", "search2\n", "search3\n", "search4", "End Search",
                             "@ QX.HT.Search: x=70, y=50, w=40, h=30, rv=1000\r\n"})
        EXPECT_TRUE(debug.has(line)) << line;

    // Drops the V3 lines so that the checks below see only what the V2 calls print.
    debug.clear();
    // Held as a plain pointer because Tracker would release it through the V3 function.
    qx_CBTracking_ct* v2 = QX_V2_TrackingInit(nullptr, frame.bmp(), &target);
    ASSERT_NE(nullptr, v2);
    EXPECT_EQ(1000, QX_V2_TrackingSearch(v2, frame.bmp(), &target, &out));
    QX_V2_TrackingFree(v2);
    EXPECT_TRUE(debug.hasPart("QX_V2_TrackingInit()"));
    EXPECT_TRUE(debug.hasPart("QX_V2_TrackingSearch()"));

    debug.clear();
    EXPECT_EQ(nullptr, QX_V3_TrackingInit(nullptr, nullptr, &target));
    EXPECT_TRUE(debug.has("pbmSrc is a null pointer!\r\n"));
    EXPECT_EQ(nullptr, QX_V3_TrackingInit(nullptr, frame.bmp(), nullptr));
    EXPECT_TRUE(debug.has("prcTarget is a null pointer!\r\n"));
}

// Candidate profiles are not all kept at once: this target has 399 x 319 candidates, whose
// profiles (2000 values each) would take 1 GB as floats.
TEST(TrackingSearch, LargeTargetSearches) {
    TestImage frame(1600, 1120, 24, 0);
    frame.fill(kGray);
    // The margins of 240 and 160 reach the frame's edges, so the window is clamped to 0 to 1599
    // and 0 to 1119: 1599 - 1200 = 399 and 1119 - 800 = 319. A profile holds 1200 column and 800
    // row values.
    const qx_rect_st target{200, 160, 1200, 800};
    paintTextured(frame, target);
    Tracker t(QX_V3_TrackingInit(nullptr, frame.bmp(), &target));
    ASSERT_TRUE(t);
    qx_rect_st out{};
    ASSERT_EQ(1000, QX_V3_TrackingSearch(t.get(), frame.bmp(), &target, &out));
    EXPECT_TRUE(sameRect(target, out)) << str(out);
}

// Rectangles of every size anywhere in a small frame, against the window arithmetic at all four
// edges: the output stays inside the frame (and the sanitizer builds watch every read).
TEST(TrackingSearch, AnyRectangleInsideTheFrame) {
    // A fixed seed repeats the same 300 rectangles on every run; the trace adds it to any failure
    // message.
    const unsigned seed = 20261222;
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    TestImage frame(97, 61, 24);
    const uint32_t palette[] = {kGray, kRed, kGreen, kBlue, kYellow};
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x) frame.set(x, y, palette[rng() % 5]);
    for (int i = 0; i < 300; ++i) {
        const int w = 1 + static_cast<int>(rng() % 97), h = 1 + static_cast<int>(rng() % 61);
        // The moduli keep the rectangle inside: width 97 leaves 98 - 97 = 1, so x can only be 0.
        // Braces evaluate left to right, which fixes the order of the two draws.
        const qx_rect_st r{static_cast<int>(rng() % (98 - w)), static_cast<int>(rng() % (62 - h)), w, h};
        Tracker t(QX_V3_TrackingInit(nullptr, frame.bmp(), &r));
        ASSERT_TRUE(t) << str(r);
        qx_rect_st out{};
        const int rv = QX_V3_TrackingSearch(t.get(), frame.bmp(), &r, &out);
        // 1 is the answer for a target with no room to move, such as one spanning the frame.
        ASSERT_TRUE(rv == 1 || rv == 1000) << rv << " for " << str(r);
        // The position itself is not checked, because an equally good candidate earlier in the
        // scan may win over the start.
        EXPECT_TRUE(out.x >= 0 && out.y >= 0 && out.x + out.width <= 97 && out.y + out.height <= 61) << str(out);
        EXPECT_EQ(w, out.width);
        EXPECT_EQ(h, out.height);
    }
}

TEST(Tracking, DetectTarget) {
    TestImage frame(64, 48, 24);
    qx_rect_st out{};
    const qx_point_st p{10, 10};
    EXPECT_EQ(0, QX_DetectTarget(frame.bmp(), &p, &out));
    // The box is 80 x 80 around the point, 10 - 40 = -30 on both axes, and is not clipped to the
    // 64 x 48 frame.
    EXPECT_TRUE(sameRect(qx_rect_st{-30, -30, 80, 80}, out));
    EXPECT_EQ(-1, QX_DetectTarget(nullptr, &p, &out));
    EXPECT_EQ(-11, QX_DetectTarget(frame.bmp(), nullptr, &out));
    EXPECT_EQ(-12, QX_DetectTarget(frame.bmp(), &p, nullptr));
}

}  // namespace

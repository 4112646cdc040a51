/*
 * Drives ProgressReporter with a clock moved by hand and reads back what it wrote to a memory
 * stream, so rates and times left are predictable without waiting. A test moves the clock, calls
 * update() and then takes text(). Where the end of the output counts, the reporter is destroyed
 * first. The functions fitted_bar(), progress_style_for() and format_duration() are also called
 * directly.
 */
#include "redact/progress.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

namespace qx_redact {
namespace {

// Captures what a reporter writes, with a clock the test moves.
struct Capture {
    char* buffer = nullptr;
    size_t size = 0;
    // Must be declared after buffer and size: it takes their addresses, and their initialisers
    // would otherwise run later and overwrite what the stream had set.
    std::FILE* stream = open_memstream(&buffer, &size);
    double now = 100.0;
    ~Capture() {
        // The stream is closed before the buffer is freed, because closing may still write to it.
        std::fclose(stream);
        std::free(buffer);
    }
    std::string text() {
        // buffer and size are only brought up to date by a flush or a close.
        std::fflush(stream);
        return std::string(buffer, size);
    }
    ProgressReporter::Clock clock() {
        return [this] { return now; };
    }
};

TEST(RedactProgress, BarShowsFramesRateAndTimeLeft) {
    Capture c;
    {
        ProgressReporter p(c.stream, ProgressStyle::bar, 100, c.clock());
        // 50 frames in 2 seconds are 25 fps, and the other 50 need 2 seconds more.
        c.now += 2.0;
        p.update(50);
        const std::string t = c.text();
        EXPECT_NE(t.find("\r[###############..............."), std::string::npos) << t;
        EXPECT_NE(t.find("50/100 frames (50%), 25.0 fps, 0:02 left"), std::string::npos) << t;
        c.now += 0.01;
        p.update(51);  // too soon to redraw
        EXPECT_EQ(c.text().find("51/100"), std::string::npos);
        c.now += 2.0;
        p.update(100);
    }
    const std::string t = c.text();
    EXPECT_NE(t.find("100/100 frames (100%)"), std::string::npos) << t;
    EXPECT_EQ(t.back(), '\n');  // the bar's line is ended for the summary
}

TEST(RedactProgress, BarFitsTheTerminalWidth) {
    const std::string text = "writing: 50/100 frames (50%), 25.0 fps, 0:02 left";
    const int n = static_cast<int>(text.size());
    // A bar adds its cells plus 3 characters, and one column stays free: 30 cells need n + 33 + 1
    // columns, 20 need n + 24 and 5 need n + 9. Half of 5 cells is rounded down to 2. A single
    // column still gets one character, which is why the bound below starts at 2.
    const struct {
        int columns;
        std::string expected;
    } cases[] = {
        {n + 50, "[###############...............] " + text},  // the full bar
        {n + 34, "[###############...............] " + text},  // just fits, the last column free
        {n + 24, "[##########..........] " + text},            // a shorter bar
        {n + 9, "[##...] " + text},                            // the shortest bar
        {n + 8, text},                                          // no room for a bar
        {30, text.substr(0, 29)},                               // the text cut
        {1, text.substr(0, 1)},
    };
    for (const auto& c : cases) {
        const std::string bar = fitted_bar(text, 50, 100, c.columns);
        EXPECT_EQ(bar, c.expected) << c.columns;
        EXPECT_LT(bar.size(), static_cast<size_t>(std::max(2, c.columns))) << c.columns;
    }
}

TEST(RedactProgress, PlainLinesComeEveryFewSecondsOnly) {
    Capture c;
    ProgressReporter p(c.stream, ProgressStyle::lines, 1000, c.clock());
    for (int i = 1; i <= 1000; ++i) {
        c.now += 0.01;  // 100 fps for 10 s
        p.update(i);
    }
    const std::string t = c.text();
    int lines = 0;
    for (char ch : t) lines += ch == '\n';
    // The second line is due at about ten seconds, just where the loop ends, so one line or two
    // are both right.
    EXPECT_GE(lines, 1);
    EXPECT_LE(lines, 2);
    EXPECT_EQ(t.find('\r'), std::string::npos);
    EXPECT_EQ(t.rfind("qx-redact: 50", 0), 0u) << t;  // the first line after five seconds
    EXPECT_NE(t.find("/1000 frames (50%), 100.0 fps, 0:05 left"), std::string::npos) << t;
}

TEST(RedactProgress, QuietPrintsNothing) {
    Capture c;
    {
        ProgressReporter p(c.stream, ProgressStyle::silent, 10, c.clock());
        for (int i = 1; i <= 10; ++i) {
            c.now += 10;
            p.update(i);
        }
    }
    EXPECT_EQ(c.text(), "");
    EXPECT_EQ(progress_style_for(c.stream, true), ProgressStyle::silent);
    EXPECT_EQ(progress_style_for(c.stream, false), ProgressStyle::lines);  // a memory stream is no terminal
}

TEST(RedactProgress, DurationsReadLikeAClock) {
    const std::vector<std::pair<double, std::string>> cases = {
        {0, "0:00"}, {59.4, "0:59"}, {61, "1:01"}, {3599, "59:59"}, {3600, "1:00:00"}, {-1, "--:--"}};
    for (const auto& [seconds, text] : cases) EXPECT_EQ(format_duration(seconds), text) << seconds;
}

}  // namespace
}  // namespace qx_redact

/*
 * Checks how logging options change FFmpeg's log level and flags, and how a report file is named,
 * quoted and filled. The level and flags belong to the whole process, so the LogLevel fixture
 * saves and restores them around its cases. Most report cases parse a line with FFREPORT set or
 * the report option given, close the report and read it back from the working directory. Their
 * fixture closes the report and clears the variable, so neither carries over into the next case.
 */
#include "option_test_support.h"
#include "options/report_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

namespace {

using qx_test::option_value;
using qx_test::parsed_options;

// A file that cannot be opened gives an empty string, so a missing report shows up as a failed
// search.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The FFmpeg log level and flags are process-wide: each case puts them back.
class LogLevel : public testing::Test {
protected:
    void SetUp() override {
        level = av_log_get_level();
        flags = av_log_get_flags();
    }
    void TearDown() override {
        av_log_set_level(level);
        av_log_set_flags(flags);
    }
    int level = 0;
    int flags = 0;
};

struct level_case {
    const wchar_t* line;
    int level;
    // Whether AV_LOG_SKIP_REPEATED is set after the parse; a repeat+ prefix leaves it cleared.
    bool collapses_repeats;
};

TEST_F(LogLevel, NamesNumbersAndRepeat) {
    const level_case cases[] = {
        {L"p -loglevel quiet in", AV_LOG_QUIET, true},   {L"p -v panic in", AV_LOG_PANIC, true},
        {L"p -v fatal in", AV_LOG_FATAL, true},          {L"p -v error in", AV_LOG_ERROR, true},
        {L"p -v warning in", AV_LOG_WARNING, true},      {L"p -v info in", AV_LOG_INFO, true},
        {L"p -v verbose in", AV_LOG_VERBOSE, true},      {L"p -v debug in", AV_LOG_DEBUG, true},
        {L"p -v trace in", AV_LOG_TRACE, true},          {L"p -loglevel 24 in", 24, true},
        {L"p -loglevel repeat+info in", AV_LOG_INFO, false}, {L"p -v repeat+40 in", 40, false},
    };
    for (const level_case& c : cases) {
        // Starts each row from the same level, so a level left by the row before cannot make this
        // one pass.
        av_log_set_level(AV_LOG_INFO);
        parsed_options parsed(c.line);
        EXPECT_EQ(parsed.result, 0);
        EXPECT_EQ(av_log_get_level(), c.level) << testing::PrintToString(std::wstring(c.line));
        EXPECT_EQ((av_log_get_flags() & AV_LOG_SKIP_REPEATED) != 0, c.collapses_repeats);
    }
}

// No level is named here, so the warning level set beforehand must survive while the flag is
// cleared.
TEST_F(LogLevel, RepeatAloneKeepsTheLevel) {
    av_log_set_level(AV_LOG_WARNING);
    parsed_options parsed(L"p -loglevel repeat in");
    EXPECT_EQ(av_log_get_level(), AV_LOG_WARNING);
    EXPECT_EQ(av_log_get_flags() & AV_LOG_SKIP_REPEATED, 0);
}

// A bad level is not fatal: 12abc brings a box and a log line, level 12 is set, and the input name
// is still read.
TEST_F(LogLevel, InvalidLevelShowsABoxAndTakesItsLeadingNumber) {
    parsed_options parsed(L"p -loglevel 12abc in");
    EXPECT_EQ(parsed.result, 0);
    EXPECT_EQ(av_log_get_level(), 12);
    EXPECT_NE(parsed.boxes.find("cmdutils: Invalid loglevel\n"), std::string::npos) << parsed.boxes;
    EXPECT_NE(parsed.log.find("Invalid loglevel \"12abc\". Possible levels are numbers or:\n\"quiet\"\n"),
              std::string::npos) << parsed.log;
    EXPECT_EQ(option_value(parsed.opts, "input"), "in");
}

// The option does two things: its value is stored as text under codec_opts.debug, and the log
// level goes from info to debug.
TEST_F(LogLevel, DebugRoutedByNameRaisesTheLevel) {
    av_log_set_level(AV_LOG_INFO);
    parsed_options parsed(L"p -debug mb_type in");
    EXPECT_EQ(parsed.result, 0);
    EXPECT_EQ(av_log_get_level(), AV_LOG_DEBUG);
    EXPECT_EQ(option_value(parsed.opts, "codec_opts.debug"), "mb_type");
}

struct quote_case {
    const char* arg;
    const char* written;
};

TEST(ReportFile, QuotesArgumentsThatAreNotPlain) {
    // An empty argument becomes a pair of quotes so that it stays visible. Inside quotes, the
    // double quote, dollar, backslash and backtick get a backslash, while control and non-ASCII
    // bytes are written one by one as \x and two hex digits, so a tab becomes \x09.
    const quote_case cases[] = {
        {"plain-file_1.mp4", "plain-file_1.mp4"},
        {"/media/x@y:z", "/media/x@y:z"},
        {"", "\"\""},
        {"my clip.mp4", "\"my clip.mp4\""},
        {"a\"b$c\\d`e", "\"a\\\"b\\$c\\\\d\\`e\""},
        {"tab\there\x7f", "\"tab\\x09here\\x7f\""},
        {"\xed\x95\x9c", "\"\\xed\\x95\\x9c\""},
    };
    for (const quote_case& c : cases)
        EXPECT_EQ(report_quote_argument(c.arg), c.written) << c.arg;
}

TEST(ReportFile, NameTemplateExpandsProgramTimeAndPercent) {
    // %p gives the program name and %% a single percent sign.
    EXPECT_EQ(report_file_name("%p-%%-x.log", "Movara"), "Movara-%-x.log");
    // The time differs on each run, so %t is checked by shape only: eight digits, a dash, six
    // digits.
    EXPECT_TRUE(std::regex_match(report_file_name("%p-%t.log", "Movara"), std::regex("Movara-\\d{8}-\\d{6}\\.log")));
    // An unknown letter after the percent sign, or a percent sign at the very end, is kept as it
    // stands.
    EXPECT_EQ(report_file_name("%q%", "Movara"), "%q%");
}

class ReportFileTest : public testing::Test {
protected:
    // Also runs after a case that an ASSERT ended early, before its own call to close the report.
    void TearDown() override {
        report_file_close();
        unsetenv("FFREPORT");
    }
};

TEST_F(ReportFileTest, FfreportWritesTheCommandLineAndTheLogUpToItsLevel) {
    // Must be set before the line is parsed, since the parse opens the report. Level 32 is
    // AV_LOG_INFO, so the info line below is written and the debug line is left out.
    setenv("FFREPORT", "file=report-%p.log:level=32", 1);
    parsed_options parsed(L"ffplay_ct -i \"/media/my clip.mp4\"");
    ASSERT_EQ(parsed.result, 0);
    av_log(nullptr, AV_LOG_INFO, "an info line\n");
    av_log(nullptr, AV_LOG_DEBUG, "a debug line\n");
    report_file_close();
    const std::string report = read_file("report-Movara.log");
    // The heading and file name use Movara, whereas the command line keeps ffplay_ct as it was
    // given.
    EXPECT_TRUE(std::regex_search(report, std::regex("^Movara started on \\d{4}-\\d{2}-\\d{2} at \\d{2}:\\d{2}:\\d{2}\n"
                                                     "Report written to \"report-Movara.log\"\n")))
        << report;
    EXPECT_NE(report.find("Command line:\nffplay_ct -i \"/media/my clip.mp4\"\n"), std::string::npos) << report;
    EXPECT_NE(report.find("an info line\n"), std::string::npos);
    EXPECT_EQ(report.find("a debug line"), std::string::npos);
}

TEST_F(ReportFileTest, ReportOptionUsesTheDefaultName) {
    parsed_options parsed(L"p -report in");
    ASSERT_EQ(parsed.result, 0);
    report_file_close();
    // One report, opened by the pre-scan; the option itself keeps it.
    std::vector<std::string> reports;
    // The default name holds the time, so the report is found by its pattern; the count of one
    // needs a working directory with no earlier report of that form.
    for (const auto& entry : std::filesystem::directory_iterator("."))
        if (std::regex_match(entry.path().filename().string(), std::regex("Movara-\\d{8}-\\d{6}\\.log")))
            reports.push_back(entry.path().string());
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(read_file(reports[0]).find("Command line:\np -report in\n"), std::string::npos);
}

// Neither mistake stops the report: the unknown key is logged, the bad level brings a box, and
// r.log still receives the command line.
TEST_F(ReportFileTest, BadKeysAndLevelsAreReported) {
    setenv("FFREPORT", "file=r.log:colour=blue:level=loud", 1);
    parsed_options parsed(L"p in");
    EXPECT_NE(parsed.log.find("Unknown key 'colour' in FFREPORT"), std::string::npos) << parsed.log;
    EXPECT_NE(parsed.boxes.find("init_report(): Invalid report file level\n"), std::string::npos) << parsed.boxes;
    EXPECT_NE(read_file("r.log").find("Command line:\np in\n"), std::string::npos);
}

// The directory in the path does not exist, so the failed open comes back as a negative FFmpeg
// error code.
TEST_F(ReportFileTest, AFileThatCannotBeOpenedIsAnError) {
    EXPECT_EQ(report_file_open("file=no-such-dir/r.log", "Movara"), AVERROR(ENOENT));
}

}  // namespace

/*
 * Parses command lines that hold one informational option and searches the text printed on
 * standard output. stdout_of captures that output around a single parse and checks that the parse
 * succeeded and still read the input name after the option. The list cases search for text the
 * FFmpeg libraries supply; the help cases raise the process-wide log level to info for the parse
 * and then put it back.
 */
#include "option_test_support.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Runs the line and returns what it printed on standard output.
std::string stdout_of(const wchar_t* line, std::string* boxes = nullptr) {
    // The capture has to begin before parsed exists, because its constructor does the parsing and
    // so the printing.
    testing::internal::CaptureStdout();
    qx_test::parsed_options parsed(line);
    std::fflush(stdout);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(parsed.result, 0);
    EXPECT_EQ(qx_test::option_value(parsed.opts, "input"), "in") << "parsing must go on after the option";
    if (boxes)
        *boxes = parsed.boxes;
    return out;
}

struct info_case {
    const wchar_t* line;
    const char* printed;  // a line the FFmpeg libraries of any build give
};

TEST(InformationalOptions, PrintWhatTheLibrariesOfferAndGoOn) {
    const info_case cases[] = {
        {L"p -formats in", " DE avi "},
        {L"p -devices in", "Devices:"},
        {L"p -codecs in", " DEV.LS h264"},
        {L"p -decoders in", " VFS..D h264"},
        {L"p -encoders in", "rawvideo"},
        {L"p -bsfs in", "h264_mp4toannexb\n"},
        {L"p -protocols in", "  file\n"},
        {L"p -filters in", "Filters are not available"},
        {L"p -pix_fmts in", "yuv420p"},
        {L"p -layouts in", "stereo         FL+FR\n"},
        {L"p -sample_fmts in", "s16"},
        {L"p -colors in", "AliceBlue"},
        {L"p -buildconf in", "  configuration:\n"},
        {L"p -version in", "libavcodec"},
        {L"p -L in", avutil_license()},
    };
    for (const info_case& c : cases) {
        std::string boxes;
        const std::string out = stdout_of(c.line, &boxes);
        // A substring is enough, since the rest of a list varies with the FFmpeg build; a failure
        // shows only the first 2000 characters.
        EXPECT_NE(out.find(c.printed), std::string::npos) << testing::PrintToString(std::wstring(c.line)) << ":\n"
                                                          << out.substr(0, 2000);
        // The option's request to exit with code 0 is recorded among the boxes, while the parse
        // itself carries on to the input name.
        EXPECT_NE(boxes.find("cmdutils.exit_program(0)"), std::string::npos);
    }
}

TEST(InformationalOptions, HelpListsMainAndAdvancedOptions) {
    const int level = av_log_get_level();
    av_log_set_level(AV_LOG_INFO);
    const std::string out = stdout_of(L"p -h in");
    // Restored before the checks, so an ASSERT that leaves the test early cannot leave the level
    // changed.
    av_log_set_level(level);
    const size_t main_at = out.find("Main options:\n");
    const size_t advanced_at = out.find("Advanced options:\n");
    EXPECT_NE(out.find("Simple media player\nusage: Movara [options] input_file\n"), std::string::npos) << out;
    ASSERT_NE(main_at, std::string::npos);
    ASSERT_NE(advanced_at, std::string::npos);
    const size_t x_at = out.find("-x <width>          force displayed width\n");
    const size_t ast_at = out.find("-ast <stream_specifier>  select desired audio stream\n");
    // A missing -x gives npos, the largest value, and fails x_at < advanced_at; a missing -ast
    // would pass its comparison, hence the explicit npos check.
    EXPECT_TRUE(x_at > main_at && x_at < advanced_at) << out.substr(0, 4000);
    EXPECT_TRUE(ast_at != std::string::npos && ast_at > advanced_at) << out.substr(0, 4000);
    EXPECT_NE(out.find("While playing:"), std::string::npos);
}

TEST(InformationalOptions, HelpTopicIsTakenOnlyWhenItIsNoOption) {
    const std::string out = stdout_of(L"p -h -fast in");
    EXPECT_NE(out.find("Main options:"), std::string::npos);
}

TEST(InformationalOptions, HelpTopicShowsOneDecoder) {
    const int level = av_log_get_level();
    av_log_set_level(AV_LOG_INFO);
    const std::string out = stdout_of(L"p -h decoder=h264 in");
    av_log_set_level(level);
    EXPECT_NE(out.find("Decoder h264 ["), std::string::npos) << out;
    // A topic replaces the general help instead of being added to it.
    EXPECT_EQ(out.find("Main options:"), std::string::npos);
}

}  // namespace

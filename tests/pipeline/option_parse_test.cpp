/*
 * Runs whole command lines through the option parser and compares the outcome with expected text.
 * Each row of the table becomes one parameterized test: the parsed_options constructor does the
 * parsing, then option_value renders the fields and dictionary entries a row names, so numbers,
 * strings and entries all compare as strings. The return code and the message boxes are checked
 * beside them. Three separate tests cover what a row cannot express: the stored command line with
 * its argument vector, the cut of a long line, and the state after freeing.
 */
#include "option_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <cwchar>
#include <string>
#include <utility>
#include <vector>

namespace {

using qx_test::option_value;
using qx_test::parsed_options;

// A command line and what it must leave behind. Keys that a row leaves out of values are not
// checked, so a row states just the fields its option is about, plus the input where it matters
// how far parsing got.
struct option_case {
    const char* name;
    const wchar_t* line;
    int result;
    std::vector<std::pair<std::string, std::string>> values;
    const char* box = nullptr;  // a box the line must show ("caption: text"); none when null
};

// GoogleTest finds this overload through the namespace of the argument and prints the case name in
// failure messages; without it the struct would be dumped as raw bytes.
void PrintTo(const option_case& c, std::ostream* os) {
    *os << c.name;
}

// Expected values use the text forms of option_value: "(null)" for an unset string, "(none)" for a
// missing dictionary entry. A message box does not imply an error code: "-x 0" stores 0, shows the
// range message, and parsing still reaches "in" with result 0. Where parsing does fail, the input
// "(null)" shows that it stopped before the trailing file name. Repeated options are applied in
// order: "-fast" then "-nofast" ends as 0, while the signed "-flags" values join to
// "+low_delay+gray".
const option_case kCases[] = {
    {"player_line_sets_only_the_input", L"ffplay_ct -i \"/media/my clip.mp4\"", 0,
     {{"input", "/media/my clip.mp4"}, {"fast", "0"}, {"seek_by_bytes", "-1"}, {"show_status", "1"}, {"audio_disable", "1"}, {"subtitle_disable", "1"},
      {"video_codec", "(null)"}, {"rdftspeed", "0.020000"}}},
    {"booleans_and_their_no_prefix", L"p -fast -genpts -nostats -nofast in", 0,
     {{"fast", "0"}, {"genpts", "1"}, {"show_status", "0"}, {"input", "in"}}},
    {"no_prefix_of_a_non_boolean_routes_the_full_name", L"p -nobytes 1 in", AVERROR_OPTION_NOT_FOUND,
     {{"seek_by_bytes", "-1"}, {"input", "(null)"}}},
    {"unknown_option_is_not_found", L"p -nofoo 1 in", AVERROR_OPTION_NOT_FOUND, {{"input", "(null)"}}},
    {"double_dash_ends_the_options", L"p -- -clip.mp4", 0, {{"input", "-clip.mp4"}}},
    {"dash_reads_standard_input", L"p -", 0, {{"input", "pipe:"}}},
    {"second_input_is_refused", L"p one two", AVERROR(EINVAL), {{"input", "one"}}, "cmdutils: cmdutils.exit_program(1)"},
    {"missing_argument", L"p in -vst", AVERROR(EINVAL), {{"input", "in"}, {"video_stream", "(null)"}}},
    {"typed_variables", L"p -bytes 1 -drp 0 -lowres 2 -framedrop -infbuf -rdftspeed 30 in", 0,
     {{"seek_by_bytes", "1"}, {"drp", "0"}, {"lowres", "2"}, {"framedrop", "1"}, {"infbuf", "1"},
      {"rdftspeed", "30.000000"}}},
    {"a_start_time_is_refused", L"p -ss 1.5 in", AVERROR(ENOTSUP), {{"input", "(null)"}}},
    {"a_play_duration_is_refused", L"p -t 00:01:02 in", AVERROR(ENOTSUP), {{"input", "(null)"}}},
    {"forced_size", L"p -x 320 -y 240 in", 0, {{"screen_width", "320"}, {"screen_height", "240"}}},
    {"size_below_one_is_out_of_range", L"p -x 0 in", 0, {{"screen_width", "0"}, {"input", "in"}},
     "parse_number_or_die(): The value for x was 0 which is not within 1.000000 - 2147483647.000000\n"},
    {"number_that_does_not_parse_gives_0", L"p -x wide in", 0, {{"screen_width", "0"}, {"input", "in"}},
     "parse_number_or_die(): Expected number for x but found: wide\n"},
    {"int_that_is_not_integral", L"p -bytes 1.5 in", 0, {{"seek_by_bytes", "0"}},
     "parse_number_or_die(): Expected int for bytes but found 1.5\n"},
    {"stream_specifiers_match_the_record_before_the_colon", L"p -ast:1 a:1 -vst v:0 -sst s in", 0,
     {{"audio_stream", "a:1"}, {"video_stream", "v:0"}, {"subtitle_stream", "s"}}},
    {"decoder_names", L"p -vcodec h264 -acodec aac -scodec ass in", 0,
     {{"video_codec", "h264"}, {"audio_codec", "aac"}, {"subtitle_codec", "ass"}}},
    {"codec_with_a_media_specifier", L"p -codec:v hevc -codec:a mp3 -codec:s srt in", 0,
     {{"video_codec", "hevc"}, {"audio_codec", "mp3"}, {"subtitle_codec", "srt"}}},
    {"codec_without_a_media_specifier", L"p -codec h264 in", AVERROR(EINVAL), {{"video_codec", "(null)"}}},
    {"codec_with_an_unknown_media_specifier", L"p -codec:x h264 in", AVERROR(EINVAL), {{"video_codec", "(null)"}}},
    {"sync_types", L"p -sync ext in", 0, {{"sync", "2"}}},
    {"unknown_sync_type_fails_the_option", L"p -sync wall in", AVERROR(EINVAL), {{"sync", "0"}},
     "cmdutils: cmdutils.exit_program(1)"},
    {"show_modes", L"p -showmode rdft in", 0, {{"show_mode", "2"}}},
    {"show_mode_as_a_number", L"p -showmode 1 in", 0, {{"show_mode", "1"}}},
    {"forced_format", L"p -f matroska in", 0, {{"format", "matroska,webm"}}},
    {"unknown_format", L"p -f nosuchformat in", AVERROR(EINVAL), {{"format", "(null)"}}},
    {"codec_and_format_options_go_to_their_dictionaries", L"p -threads 3 -probesize 5000 in", 0,
     {{"codec_opts.threads", "3"}, {"format_opts.probesize", "5000"}, {"format_opts.threads", "(none)"}}},
    {"media_letter_prefix_of_a_codec_option", L"p -vthreads 2 in", 0, {{"codec_opts.vthreads", "2"}}},
    {"codec_option_with_a_stream_specifier", L"p -skip_frame:v:0 nokey in", 0,
     {{"codec_opts.skip_frame:v:0", "nokey"}}},
    {"flag_values_with_a_sign_add_up", L"p -flags +low_delay -flags +gray in", 0,
     {{"codec_opts.flags", "+low_delay+gray"}}},
    {"deprecated_size_option_routes_video_size", L"p -s 320x240 in", 0, {{"format_opts.video_size", "320x240"}}},
    {"deprecated_pix_fmt_routes_pixel_format", L"p -pix_fmt gray in", 0, {{"format_opts.pixel_format", "gray"}}},
    {"scaler_option", L"p -sws_flags lanczos in", 0, {{"sws_dict.sws_flags", "lanczos"}}},
    {"scaler_geometry_is_refused", L"p -srcw 100 in", AVERROR(EINVAL), {{"sws_dict.srcw", "(none)"}}},
    {"scaler_value_is_checked", L"p -sws_flags nosuchflag in", AVERROR(EINVAL), {{"sws_dict.sws_flags", "(none)"}}},
    {"resampler_option", L"p -dither_method triangular in", 0, {{"swr_opts.dither_method", "triangular"}}},
    {"hide_banner", L"p -hide_banner in", 0, {{"hide_banner", "1"}}},
    {"informational_option_shows_a_box_and_parsing_goes_on", L"p -version -fast in", 0,
     {{"fast", "1"}, {"input", "in"}}, "cmdutils: cmdutils.exit_program(0)\n"},
    {"bad_max_alloc", L"p -max_alloc lots in", 0, {{"input", "in"}}, "opt_max_alloc(): Invalid max_alloc \"lots\".\n"},
};

class OptionLine : public testing::TestWithParam<option_case> {};

// The parsed object is built anew for each row, so values set by one command line cannot leak into
// the next.
TEST_P(OptionLine, SetsTheValuesItNames) {
    const option_case& c = GetParam();
    parsed_options parsed(c.line);
    EXPECT_EQ(parsed.result, c.result);
    // EXPECT keeps the loop going, so one run reports each key that differs. A misspelt key does
    // not pass unnoticed, because option_value answers "?" and no row expects that.
    for (const auto& [key, expected] : c.values)
        EXPECT_EQ(option_value(parsed.opts, key), expected) << key;
    // The match is by substring, so further boxes may surround the expected one. A row that ends
    // its text with a newline also pins the end of the message; "exit_program(1)" without one does
    // not.
    if (c.box) {
        EXPECT_NE(parsed.boxes.find(c.box), std::string::npos) << "boxes shown:\n" << parsed.boxes;
    } else {
        // A row without a box is strict: a single unexpected message fails it, even when the
        // result and the values are right.
        EXPECT_EQ(parsed.boxes, "");
    }
}

// The row name becomes part of the test name, so it has to be unique in the table and use letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, OptionLine, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<option_case>& info) { return std::string(info.param.name); });

// The stored line keeps its quotes, while the argument loses them and becomes UTF-8: the single
// character U+D55C turns into the three bytes ED 95 9C.
TEST(OptionEngine, KeepsTheCommandLineAndItsArguments) {
    parsed_options parsed(L"ffplay_ct -i \"/m/\uD55C.mp4\"");
    EXPECT_STREQ(parsed.opts.command_line(), L"ffplay_ct -i \"/m/\uD55C.mp4\"");
    ASSERT_EQ(parsed.opts.argc(), 3);
    EXPECT_STREQ(parsed.opts.argv()[2], "/m/\xed\x95\x9c.mp4");
    // The vector ends with a null pointer after the last argument, as the argv of main does, so
    // code may walk it without argc.
    EXPECT_EQ(parsed.opts.argv()[3], nullptr);
    EXPECT_EQ(option_value(parsed.opts, "input"), "/m/\xed\x95\x9c.mp4");
}

TEST(OptionEngine, CutsALongCommandLineTo1023Characters) {
    // The line is 2002 characters long: "p", a space and 2000 times "x". After the cut to 1023,
    // the two leading characters leave 1021 for the second argument.
    std::wstring line = L"p " + std::wstring(2000, L'x');
    UserOpts opts;
    // Registers before splitting, the order parsed_options uses, but stops before parsing since
    // just the split is examined here.
    opts.register_options(true);
    ASSERT_EQ(opts.split_command_line(line.c_str()), 2);
    EXPECT_EQ(std::wcslen(opts.command_line()), 1023u);
    EXPECT_EQ(std::strlen(opts.argv()[1]), 1021u);
}

TEST(OptionEngine, FreeingLeavesNoDictionariesOrArguments) {
    // The line feeds the four dictionaries checked below, one option each, so that freeing has
    // something to release in every one of them.
    parsed_options parsed(L"p -threads 2 -probesize 100 -sws_flags bicubic -dither_method triangular in");
    // A parse that stopped early could leave some dictionaries null from the start, and the checks
    // after freeing would then prove nothing.
    ASSERT_EQ(parsed.result, 0);
    parsed.opts.free_options();
    EXPECT_EQ(parsed.opts.codec_opts, nullptr);
    EXPECT_EQ(parsed.opts.format_opts, nullptr);
    EXPECT_EQ(parsed.opts.sws_dict, nullptr);
    EXPECT_EQ(parsed.opts.swr_opts, nullptr);
    EXPECT_EQ(parsed.opts.argv(), nullptr);
    EXPECT_EQ(parsed.opts.argc(), 0);
}

}  // namespace

/*
 * Checks how a host's ffmpeg command line is turned into the argument list for the child encoder.
 * Each row of a table goes through encoder_rewriteCommandLine with the same input and output
 * names, and the result is compared as whole arguments plus the size, pixel format and rates read
 * on the way. Two further tests pin the wording of one refusal and the quoting of the line made
 * for display.
 */
#include "encoder_command_line.h"

#include <qx/image/bitmap.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct rewrite_case_st {
    const char* name;
    const wchar_t* line;
    bool accepted;
    std::vector<std::wstring> arguments;  // with the input "IN" and the output "/out dir/\"q\".mp4"
    // The format is the one the host's line names, not the yuyv422 put in its place. Refused rows
    // leave all three at 0, and they are not compared.
    int width = 0, height = 0, format = 0;
    float sourceRate = -1.0f, fileRate = -1.0f;  // -1: not given
};

// Holds a blank and quotes, so a result that split or escaped the output would not match. It is
// defined above kCases because the table copies it during start-up, in order of definition.
const std::wstring kOut = L"/out dir/\"q\".mp4";

// A rate is the number the text starts with: "30000/1001" gives 30000, "+12.5fps" gives 12.5 and
// "x" gives 0, which still counts as given. Its side of -i decides whether it is the source or the
// file rate. The size may follow the input, but -pix_fmt may not.
const rewrite_case_st kCases[] = {
    {"template",
     L"-y -f rawvideo -pix_fmt bgr24 -s 640x480 -r 25 -re -an -i - -c:v libx264 -preset veryslow -qp 0", true,
     {L"-y", L"-f", L"rawvideo", L"-pix_fmt", L"yuyv422", L"-s", L"640x480", L"-r", L"25", L"-re", L"-an", L"-i",
      L"IN", L"-c:v", L"libx264", L"-preset", L"veryslow", L"-qp", L"0", kOut},
     640, 480, QX_PXF_24bppRGB, 25.0f, -1.0f},
    {"bgra_and_rates_on_both_sides", L"-f rawvideo -r 30000/1001 -pix_fmt bgra -s 320x240 -i x.raw -r 12.5 -c:v mpeg4",
     true,
     {L"-f", L"rawvideo", L"-r", L"30000/1001", L"-pix_fmt", L"yuyv422", L"-s", L"320x240", L"-i", L"IN", L"-r",
      L"12.5", L"-c:v", L"mpeg4", kOut},
     320, 240, QX_PXF_32bppARGB, 30000.0f, 12.5f},
    {"rates_with_signs_and_garbage", L"-r +12.5fps -pix_fmt bgr24 -s 4x4 -i - -r x", true,
     {L"-r", L"+12.5fps", L"-pix_fmt", L"yuyv422", L"-s", L"4x4", L"-i", L"IN", L"-r", L"x", kOut}, 4, 4,
     QX_PXF_24bppRGB, 12.5f, 0.0f},
    {"rate_only_behind_the_input", L"-pix_fmt bgr24 -s 64x32 -i - -r 50 out.mkv", true,
     {L"-pix_fmt", L"yuyv422", L"-s", L"64x32", L"-i", L"IN", L"-r", L"50", L"out.mkv", kOut},
     64, 32, QX_PXF_24bppRGB, -1.0f, 50.0f},
    {"size_behind_the_input_counts", L"-pix_fmt bgr24 -i - -s 16x8", true,
     {L"-pix_fmt", L"yuyv422", L"-i", L"IN", L"-s", L"16x8", kOut}, 16, 8, QX_PXF_24bppRGB},
    // Quotes and blanks stay inside their arguments: nothing can add one.
    {"quoted_input_and_options", L"-pix_fmt bgr24 -s 8x8 -i \"C:\\my input.raw\" -metadata \"title=a \\\"b\\\" c\"",
     true, {L"-pix_fmt", L"yuyv422", L"-s", L"8x8", L"-i", L"IN", L"-metadata", L"title=a \"b\" c", kOut}, 8, 8,
     QX_PXF_24bppRGB},
    {"rgb24_refused", L"-pix_fmt rgb24 -s 640x480 -i -", false, {}},
    {"missing_size", L"-pix_fmt bgr24 -i -", false, {}},
    {"size_without_x", L"-pix_fmt bgr24 -s 640 -i -", false, {}},
    {"missing_pix_fmt", L"-s 640x480 -i -", false, {}},
    {"missing_input", L"-pix_fmt bgr24 -s 640x480 out.mp4", false, {}},
    {"input_before_the_format", L"-i - -pix_fmt bgr24 -s 640x480", false, {}},
    {"input_without_name", L"-pix_fmt bgr24 -s 640x480 -i", false, {}},
    {"empty", L"", false, {}},
};

class EncoderCommandLine : public testing::TestWithParam<rewrite_case_st> {};

TEST_P(EncoderCommandLine, Rewrites) {
    const rewrite_case_st& c = GetParam();
    encoder_command_st out;
    ASSERT_EQ(encoder_rewriteCommandLine(c.line, L"IN", kOut, out), c.accepted) << c.name;
    // A refusal must give a reason and leave no partial argument list behind.
    if (!c.accepted) {
        EXPECT_FALSE(out.problem.empty());
        EXPECT_TRUE(out.arguments.empty());
        return;
    }
    EXPECT_EQ(out.arguments, c.arguments);
    // For the "template" row the index is 12, the place right after -i.
    EXPECT_EQ(out.arguments[out.inputIndex], L"IN");
    EXPECT_EQ(out.width, c.width);
    EXPECT_EQ(out.height, c.height);
    EXPECT_EQ(out.sourcePixelFormat, c.format);
    // The row's -1 means no rate, while 0 is a rate that was given, hence >= 0.
    EXPECT_EQ(out.hasSourceRate, c.sourceRate >= 0);
    if (out.hasSourceRate) {
        EXPECT_FLOAT_EQ(out.sourceRate, c.sourceRate);
    }
    EXPECT_EQ(out.hasFileRate, c.fileRate >= 0);
    if (out.hasFileRate) {
        EXPECT_FLOAT_EQ(out.fileRate, c.fileRate);
    }
}

// The row names become test names, so they must be unique and hold just letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Cases, EncoderCommandLine, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<rewrite_case_st>& info) { return info.param.name; });

// Size and input are valid here, which leaves the pixel format as the sole cause.
TEST(EncoderCommandLine, PipeFormatNamesTheReason) {
    encoder_command_st out;
    EXPECT_FALSE(encoder_rewriteCommandLine(L"-pix_fmt rgb24 -s 2x2 -i -", L"IN", kOut, out));
    EXPECT_EQ(out.problem, L"-pix_fmt not supported");
}

// The line starts with a blank, and the last argument is quoted even without a blank in it.
TEST(EncoderCommandLine, DisplayLineQuotesWhatNeedsIt) {
    EXPECT_EQ(encoder_displayLine({L"-i", L"unix:/run/p", L"-metadata", L"a b", L"/o.mp4"}),
              L" -i unix:/run/p -metadata \"a b\" \"/o.mp4\"");
}

}  // namespace

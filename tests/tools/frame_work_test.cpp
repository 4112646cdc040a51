// The per-frame pieces of a run: the cover's margin, the encoder's frame, its command lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "redact/cover_area.h"
#include "redact/encoder_frame.h"
#include "redact/ffmpeg_commands.h"

namespace qx_redact {
namespace {

TEST(RedactCoverArea, MarginIsATenthOfTheSizeWithinLimits) {
    const std::vector<std::pair<int, int>> cases = {{1, 2}, {20, 2}, {40, 4}, {64, 6}, {160, 16}, {400, 16}};
    for (const auto& [size, margin] : cases) EXPECT_EQ(cover_margin(size), margin) << size;
    EXPECT_EQ(with_margin({100, 100, 40, 20}), (Rect{96, 98, 48, 24}));
}

TEST(RedactEncoderFrame, OddSizesArePaddedWithTheLastColumnAndRow) {
    const int w = 3, h = 3;
    std::vector<uint8_t> src(16 * h, 0);  // rows with spare bytes, as a decoder may hand them out
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w * 3; ++x) src[static_cast<size_t>(16 * y + x)] = static_cast<uint8_t>(10 * y + x);
    EncoderFrame f(w, h);
    EXPECT_EQ(f.padded().width, 4);
    EXPECT_EQ(f.padded().height, 4);
    f.load(src.data(), 16);
    f.data()[0] = 99;  // a change before padding shows in the padding too
    f.data()[3 * 2 + 2 * f.stride()] = 77;
    f.pad();
    const BgrImage& p = f.padded();
    for (int y = 0; y < 4; ++y)
        for (int c = 0; c < 3; ++c) EXPECT_EQ(p.row(y)[9 + c], p.row(y)[6 + c]) << "row " << y;
    EXPECT_EQ(0, std::memcmp(p.row(3), p.row(2), p.stride()));
    EXPECT_EQ(p.row(3)[6], 77);
    EXPECT_EQ(p.row(1)[4], 14);

    EncoderFrame even(4, 2);
    EXPECT_EQ(even.padded().width, 4);
    EXPECT_EQ(even.padded().height, 2);
}

TEST(RedactFfmpegCommands, FloatRatesBecomeTheirExactFractions) {
    const std::vector<std::tuple<float, int, int>> cases = {
        {25.0f, 25, 1},
        {static_cast<float>(30000.0 / 1001), 30000, 1001},
        {static_cast<float>(24000.0 / 1001), 24000, 1001},
        {static_cast<float>(60000.0 / 1001), 60000, 1001},
        {12.5f, 25, 2},
        {23.976f, 2997, 125},
        {59.94f, 2997, 50},
        {0.0f, 25, 1},  // unknown
    };
    for (const auto& [fps, num, den] : cases) {
        const FrameRate r = frame_rate_from_float(fps);
        EXPECT_EQ(r.num, num) << fps;
        EXPECT_EQ(r.den, den) << fps;
    }
}

TEST(RedactFfmpegCommands, EncoderCommandLineReadsRawBgrAndWrites420WithoutPacing) {
    EncodeSettings s;
    s.width = 640;
    s.height = 360;
    s.rate = {30000, 1001};
    s.crf = 20;
    s.preset = "fast";
    const std::string cmd = encoder_command_line(s);
    const size_t in_fmt = cmd.find("-pix_fmt bgr24");
    const size_t input = cmd.find("-i - ");
    ASSERT_NE(in_fmt, std::string::npos) << cmd;
    ASSERT_NE(input, std::string::npos) << cmd;
    EXPECT_LT(in_fmt, input);
    EXPECT_LT(cmd.find("-s 640x360"), input);
    EXPECT_LT(cmd.find("-framerate 30000/1001"), input);
    EXPECT_GT(cmd.find("-pix_fmt yuv420p"), input);
    EXPECT_NE(cmd.find("-c:v libx264 -preset fast -crf 20"), std::string::npos) << cmd;
    EXPECT_EQ(cmd.find("-re "), std::string::npos);
    EXPECT_EQ(cmd.find("-r "), std::string::npos);
}

TEST(RedactFfmpegCommands, AudioStepKeepsPathsAsArgumentsOfTheirOwn) {
    const auto args = audio_mux_arguments("ffmpeg", "/t/v id.mp4", "/in/a \"b\".mov", "/t/out.mp4", false);
    EXPECT_EQ(args.front(), "ffmpeg");
    EXPECT_EQ(args.back(), "/t/out.mp4");
    EXPECT_NE(std::find(args.begin(), args.end(), "/t/v id.mp4"), args.end());
    EXPECT_NE(std::find(args.begin(), args.end(), "/in/a \"b\".mov"), args.end());
    EXPECT_NE(std::find(args.begin(), args.end(), "1:a?"), args.end());
    const auto reencode = audio_mux_arguments("ffmpeg", "v.mp4", "in.mov", "o.mp4", true);
    EXPECT_NE(std::find(reencode.begin(), reencode.end(), "aac"), reencode.end());
}

}  // namespace
}  // namespace qx_redact

// The writer's decisions about the output: which containers take the video, how a display
// matrix turns the picture, which sample format keeps the input's.
#include "redact/video_encoder.h"
#include "redact/video_writer.h"

#include <gtest/gtest.h>

namespace qx_redact {
namespace {

TEST(RedactWriter, ContainersThatCannotHoldH264AreRefusedByName) {
    const struct {
        const char* path;
        bool refused;
    } cases[] = {
        {"a.mp4", false}, {"a.MKV", false}, {"a.mov", false}, {"a.ts", false}, {"a.avi", false},
        {"a.wav", true},  {"a.png", true},  {"a.jpg", true},  {"a.webm", true}, {"a.gif", true},
        {"a.ogg", true},  {"a.mp3", true},  {"a.y4m", true},  {"a.notacontainer", true},
    };
    for (const auto& c : cases) EXPECT_EQ(!container_refusal(c.path).empty(), c.refused) << c.path;
}

TEST(RedactWriter, DisplayMatricesGiveQuarterTurnsOrNone) {
    const struct {
        double clockwise;
        bool mirrored;
        int turns;
    } cases[] = {
        {0, false, 0}, {90, false, 1}, {180, false, 2}, {-90, false, 3}, {270, false, 3}, {-270, false, 1},
        {45, false, -1}, {0, true, -1}, {90, true, -1},
    };
    for (const auto& c : cases) {
        int32_t m[9];
        av_display_rotation_set(m, c.clockwise);
        if (c.mirrored) av_display_matrix_flip(m, 1, 0);
        EXPECT_EQ(display_matrix_turns(m), c.turns) << c.clockwise << (c.mirrored ? " mirrored" : "");
    }
}

TEST(RedactWriter, OutputKeepsChromaLayoutAndDepthUpToTenBits) {
    const struct {
        AVPixelFormat in, out;
        bool noted;
    } cases[] = {
        {AV_PIX_FMT_YUV420P, AV_PIX_FMT_YUV420P, false},
        {AV_PIX_FMT_YUVJ420P, AV_PIX_FMT_YUV420P, false},  // full range kept as a tag
        {AV_PIX_FMT_YUV420P10LE, AV_PIX_FMT_YUV420P10LE, false},
        {AV_PIX_FMT_YUV422P10LE, AV_PIX_FMT_YUV422P10LE, false},
        {AV_PIX_FMT_YUV444P, AV_PIX_FMT_YUV444P, false},
        {AV_PIX_FMT_NV12, AV_PIX_FMT_YUV420P, false},
        {AV_PIX_FMT_P010LE, AV_PIX_FMT_YUV420P10LE, false},
        {AV_PIX_FMT_YUV420P12LE, AV_PIX_FMT_YUV420P10LE, true},
        {AV_PIX_FMT_YUV411P, AV_PIX_FMT_YUV420P, true},
        {AV_PIX_FMT_GRAY8, AV_PIX_FMT_GRAY8, false},
        {AV_PIX_FMT_RGB24, AV_PIX_FMT_YUV444P, true},
    };
    for (const auto& c : cases) {
        std::string note;
        EXPECT_EQ(output_pixel_format(c.in, &note), c.out) << av_get_pix_fmt_name(c.in);
        EXPECT_EQ(!note.empty(), c.noted) << av_get_pix_fmt_name(c.in) << ": " << note;
    }
}

}  // namespace
}  // namespace qx_redact

namespace qx_redact {
namespace {

// RGB input reaches x264 as YUV the tool made: the output's tags name that conversion, not RGB
// (players would otherwise take the YUV samples for G, B and R).
TEST(RedactWriter, RgbInputIsTaggedWithTheConversionItWasWrittenWith) {
    SourceFacts s;
    s.pixel_format = AV_PIX_FMT_RGB24;
    s.color_space = AVCOL_SPC_RGB;
    s.color_range = AVCOL_RANGE_JPEG;
    s.time_base = {1, 25};
    s.frame_rate = {25, 1};
    VideoEncoding e;
    e.width = 64;
    e.height = 48;
    e.preset = "ultrafast";
    e.colour = PlaneColour{SWS_CS_ITU601, false};
    VideoEncoder encoder;
    std::string error;
    ASSERT_TRUE(encoder.open(e, s, &error)) << error;
    EXPECT_EQ(encoder.context()->pix_fmt, AV_PIX_FMT_YUV444P);
    EXPECT_EQ(encoder.context()->colorspace, AVCOL_SPC_BT470BG);
    EXPECT_EQ(encoder.context()->color_range, AVCOL_RANGE_MPEG);
}

}  // namespace
}  // namespace qx_redact

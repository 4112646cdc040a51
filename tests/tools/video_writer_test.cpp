// The encoder side of a run alone: frames of the sample recipe written through the plug-in's
// encoder with the tool's command line, then read back by ffprobe and ffmpeg.
#include "redact/video_writer.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "redact/encoder_frame.h"
#include "redact_run_support.h"

namespace qx_redact_test {
namespace {

namespace fs = std::filesystem;

TEST(RedactVideoWriter, WritesExactlyTheFramesGivenAtTheirRateIn420) {
    SampleClipSpec spec;
    spec.width = 161;  // odd: padded to 162 x 122
    spec.height = 121;
    spec.target_width = 30;
    spec.target_height = 30;
    spec.frames = 37;
    qx_redact::EncodeSettings settings;
    settings.width = qx_redact::even_size(spec.width);
    settings.height = qx_redact::even_size(spec.height);
    settings.rate = {30000, 1001};
    settings.preset = "ultrafast";
    const std::string path = (fs::current_path() / "written.mp4").string();
    qx_redact::VideoWriter writer;
    std::string error;
    ASSERT_TRUE(writer.open(path, settings, &error)) << error;
    qx_redact::EncoderFrame work(spec.width, spec.height);
    BgrImage frame;
    std::vector<BgrImage> sent;
    for (int n = 0; n < spec.frames; ++n) {
        qx_redact::render_sample_frame(spec, n, &frame);
        work.load(frame.pixels.data(), frame.stride());
        work.pad();
        ASSERT_TRUE(writer.add(work.data(), &error)) << error;
        sent.push_back(work.padded());
    }
    ASSERT_TRUE(writer.finish(&error)) << error;

    const ProbeResult p = probe(path);
    EXPECT_EQ(p.frames, spec.frames);  // no extra copies of the last frame
    EXPECT_EQ(p.rate, "30000/1001");
    EXPECT_EQ(p.width, 162);
    EXPECT_EQ(p.height, 122);
    const auto back = decode_frames(path, 162, 122);
    ASSERT_EQ(back.size(), sent.size());
    for (size_t n = 0; n < back.size(); ++n) {
        // The target's 4-pixel colour checker loses its chroma to 4:2:0 at odd positions; the
        // rest of the picture must come through within the codec's noise.
        const Rect target = qx_redact::expand(qx_redact::sample_target_rect(spec, static_cast<int>(n)), 4);
        std::vector<bool> background(static_cast<size_t>(162) * 122, true);
        for (int y = 0; y < 122; ++y)
            for (int x = 0; x < 162; ++x)
                if (qx_redact::contains(target, {x, y, 1, 1})) background[static_cast<size_t>(y) * 162 + x] = false;
        EXPECT_GE(psnr(back[n], sent[n], background), 35.0) << "frame " << n;
    }
}

TEST(RedactVideoWriter, AnOutputFfmpegCannotWriteIsAnError) {
    qx_redact::EncodeSettings settings;
    settings.width = 64;
    settings.height = 48;
    settings.preset = "ultrafast";
    qx_redact::VideoWriter writer;
    std::string error;
    const std::string path = (fs::current_path() / "missing-folder" / "x.mp4").string();
    bool ok = writer.open(path, settings, &error);
    BgrImage frame(64, 48);
    for (int n = 0; ok && n < 5; ++n) ok = writer.add(frame.pixels.data(), &error);
    if (ok) ok = writer.finish(&error);
    EXPECT_FALSE(ok);
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(fs::exists(path));
}

}  // namespace
}  // namespace qx_redact_test

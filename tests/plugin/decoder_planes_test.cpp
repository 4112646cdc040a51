// The decoded planes through the plug-in: the decoder's own samples for the frame asked for, in
// any order of requests, and the BGR picture still right when a host mixes both kinds of call.
#include "decoder_ffmpeg.h"

#include "../pipeline/reference_decode.h"

#include <qx/support/strings.h>
#include <qx_test/media.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// The samples of every plane of a frame, row by row without the padding.
std::string samples_of(const std::uint8_t* const data[4], const int stride[4], int format, int width, int height) {
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(format));
    std::string all;
    for (int p = 0; p < av_pix_fmt_count_planes(static_cast<AVPixelFormat>(format)); ++p) {
        const int rows = p == 1 || p == 2 ? AV_CEIL_RSHIFT(height, d->log2_chroma_h) : height;
        const int bytes = av_image_get_linesize(static_cast<AVPixelFormat>(format), width, p);
        for (int y = 0; y < rows; ++y) all.append(reinterpret_cast<const char*>(data[p] + y * stride[p]), bytes);
    }
    return all;
}

std::vector<std::string> reference_samples(const std::string& path) {
    std::vector<std::string> frames;
    qx_test::decode_every_frame(
        path, 1, [](const AVStream*) {},
        [&](const AVFrame* f) {
            const std::uint8_t* data[4] = {f->data[0], f->data[1], f->data[2], f->data[3]};
            frames.push_back(samples_of(data, f->linesize, f->format, f->width, f->height));
        });
    return frames;
}

QX_FramePlanes_st planes_record() {
    QX_FramePlanes_st r{};
    r.size = sizeof r;
    return r;
}

TEST(DecoderPlanes, EachFrameIsTheDecodersOwnSamplesInAnyOrder) {
    for (const char* name : {"gop12_bframes.mp4", "mjpeg.avi", "w853x480.mp4"}) {
        const std::string path = qx_test::media::make(name);
        const std::vector<std::string> reference = reference_samples(path);
        DecoderFFmpeg d;
        d.Initialize();
        ASSERT_EQ(d.Load(std::wstring(scq_utf8_to_ws(path.c_str())).c_str()), 0) << name;
        const int last = static_cast<int>(reference.size()) - 1;
        // Forward, a step back, a seek back past a key frame, the end and the start again.
        for (int n : {0, 1, 2, 3, 30, 29, 5, last, last - 1, 0, 17}) {
            d.SetPosition(n);
            QX_FramePlanes_st p = planes_record();
            ASSERT_EQ(d.GetFramePlanes(&p), 0) << name << " frame " << n;
            EXPECT_EQ(p.frame, n);
            EXPECT_EQ(d.GetPosition(), n);
            const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(p.pixelFormat));
            ASSERT_NE(desc, nullptr);
            EXPECT_EQ(p.bitDepth, desc->comp[0].depth);
            EXPECT_EQ(p.chromaShiftX, desc->log2_chroma_w);
            EXPECT_EQ(p.chromaShiftY, desc->log2_chroma_h);
            EXPECT_TRUE(samples_of(p.data, p.stride, p.pixelFormat, p.width, p.height) == reference[n])
                << name << ": frame " << n << " differs from a plain decode";
        }
    }
}

// After planes were taken, deliveries skip the picture: GetFrame makes it for the frame it is
// asked for, also for the very frame whose planes came last.
TEST(DecoderPlanes, PicturesStayRightBetweenPlaneRequests) {
    DecoderFFmpeg d;
    d.Initialize();
    ASSERT_EQ(d.Load(std::wstring(scq_utf8_to_ws(qx_test::media::make("gop12_bframes.mp4").c_str())).c_str()), 0);
    const auto picture_number = [&] {
        const auto* bgr = static_cast<const std::uint8_t*>(d.GetFrame());
        return bgr ? qx_test::media::read_frame_number(bgr, 320, 240, 320 * 3) : -2;
    };
    QX_FramePlanes_st p = planes_record();
    d.SetPosition(40);
    ASSERT_EQ(picture_number(), 40);
    ASSERT_EQ(d.GetFramePlanes(&p), 0);
    EXPECT_EQ(p.frame, 40);
    for (int n : {41, 42, 100, 7}) {
        d.SetPosition(n);
        ASSERT_EQ(d.GetFramePlanes(&p), 0) << n;
        EXPECT_EQ(p.frame, n);
        EXPECT_EQ(picture_number(), n) << "the picture of the frame whose planes were taken";
        d.SetPosition(n + 1);
        EXPECT_EQ(picture_number(), n + 1) << "a picture asked for without planes";
    }
}

TEST(DecoderPlanes, ShortRecordsAndUnloadedDecodersGetNoPlanes) {
    DecoderFFmpeg d;
    d.Initialize();
    QX_FramePlanes_st p = planes_record();
    EXPECT_EQ(d.GetFramePlanes(&p), 1) << "nothing loaded";
    p.size = sizeof p - 1;
    EXPECT_EQ(d.GetFramePlanes(&p), QX_PLUGIN_RECORD_TOO_SMALL);
}

}  // namespace

// A frame the decoder's conversion cannot make is no frame: null, as the base decoder gives, never
// a blank picture.
#include "decoder_ffmpeg.h"

#include <qx/support/text_convert.h>
#include <qx_test/media.h>

#include <gtest/gtest.h>

namespace {

// A decoder whose conversion reads stored rows declared too short for their pixels.
class short_rows_decoder_ct : public DecoderFFmpeg {
public:
    int break_conversion() {
        VideoInfo1_st in = m_videoInfo;
        in.bytePerLine = 2;
        return m_transcoder.SetVideoInOut(&in, &m_videoOutInfo, false);
    }
};

TEST(DecoderConversion, AFailedConversionGivesNoFrame) {
    short_rows_decoder_ct d;
    d.Initialize();
    ASSERT_EQ(d.Load(qx::support::to_wide(qx_test::media::make("gop12_bframes.mp4").c_str()).c_str()), 0);
    VideoInfo1_st out{};
    out.size = sizeof out;
    d.GetVideoInfo(nullptr, &out);
    out.pixelFormat = QX_PXF_32bppARGB;
    out.bytePerLine = 0;
    ASSERT_GE(d.SetVideoInfo(nullptr, &out), 0);
    ASSERT_GE(d.break_conversion(), 0);
    EXPECT_EQ(d.GetCachedFrame(42), nullptr);
    EXPECT_EQ(d.GetFrameImage(), nullptr);
    EXPECT_EQ(d.GetCachedFrameImage(43), nullptr);
}

}  // namespace

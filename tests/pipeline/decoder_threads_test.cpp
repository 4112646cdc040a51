// The kind of decoder threads by codec and picture size.
#include "decoder_threads.h"

#include <gtest/gtest.h>

namespace {

TEST(decoder_threads_test, frames_at_once_only_for_large_pictures_of_codecs_with_frames_between_keys) {
    // type is compared as a whole mask, so a thread kind too many fails as well as one too few.
    struct row {
        AVCodecID id;
        int width, height;
        int type;
        const char* what;
    };
    // The H.264 rows fix the limit: 1280x720 itself still gets frame threads, 853x480 does not.
    // HEVC gets them even at 320x240, and the codecs made of key frames do not at 1080p.
    const row rows[] = {
        {AV_CODEC_ID_H264, 1920, 1080, FF_THREAD_FRAME | FF_THREAD_SLICE, "H.264 at 1080p"},
        {AV_CODEC_ID_H264, 1280, 720, FF_THREAD_FRAME | FF_THREAD_SLICE, "H.264 at 720p"},
        {AV_CODEC_ID_H264, 853, 480, FF_THREAD_SLICE, "H.264 below 720p"},
        {AV_CODEC_ID_VP9, 320, 240, FF_THREAD_SLICE, "VP9 at 320x240"},
        {AV_CODEC_ID_HEVC, 320, 240, FF_THREAD_FRAME | FF_THREAD_SLICE, "HEVC at 320x240: heavy frames"},
        {AV_CODEC_ID_PRORES, 1920, 1080, FF_THREAD_SLICE, "ProRes: every frame a key frame"},
        {AV_CODEC_ID_MJPEG, 1920, 1080, FF_THREAD_SLICE, "MJPEG: every frame a key frame"},
    };
    for (const row& r : rows) {
        const AVCodec* codec = avcodec_find_decoder(r.id);
        // Stops the test when the FFmpeg build lacks the decoder, before the null codec is used.
        ASSERT_NE(codec, nullptr) << r.what;
        EXPECT_EQ(decoder_thread_type(codec, r.width, r.height), r.type) << r.what;
    }
}

}  // namespace

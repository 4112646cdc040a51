/*
 * Checks how the codec options of one command line are divided among the streams of an input. The
 * tests parse a line, build a format context in memory with a video and an audio stream, and hand
 * both to stream_options_ct, whose data() gives one dictionary per stream in stream order. The
 * dictionaries are compared as maps, and one test also examines the log and the message boxes of
 * the split.
 */
#include "option_test_support.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

namespace {

// Freeing the context also frees the streams created in it, so the AVStream pointers below need no
// release of their own.
struct format_release {
    void operator()(AVFormatContext* s) const { avformat_free_context(s); }
};

// An input with one H.264 video stream and one AAC audio stream, as a demuxer would describe it.
std::unique_ptr<AVFormatContext, format_release> two_stream_input() {
    std::unique_ptr<AVFormatContext, format_release> s(avformat_alloc_context());
    // Creation order fixes the stream index: video is 0 and audio is 1, which is how the tests
    // index data().
    AVStream* video = avformat_new_stream(s.get(), nullptr);
    video->codecpar->codec_type = AVMEDIA_TYPE_VIDEO;
    video->codecpar->codec_id = AV_CODEC_ID_H264;
    AVStream* audio = avformat_new_stream(s.get(), nullptr);
    audio->codecpar->codec_type = AVMEDIA_TYPE_AUDIO;
    audio->codecpar->codec_id = AV_CODEC_ID_AAC;
    return s;
}

// Copies the entries into a sorted map, so a comparison does not depend on the order in which the
// options were inserted.
std::map<std::string, std::string> entries(const AVDictionary* d) {
    std::map<std::string, std::string> out;
    const AVDictionaryEntry* e = nullptr;
    // Handing back the previous entry makes the lookup continue after it, and a null result ends
    // the walk.
    while ((e = av_dict_get(d, "", e, AV_DICT_IGNORE_SUFFIX)))
        out[e->key] = e->value;
    return out;
}

using dict = std::map<std::string, std::string>;

TEST(CodecOptionsPerStream, KeepWhatEachStreamsDecoderTakes) {
    qx_test::parsed_options parsed(
        L"p -threads 3 -skip_frame:v nokey -request_sample_fmt:a:0 s16 -vskip_loop_filter all -skip_idct:zz all in");
    ASSERT_EQ(parsed.result, 0);
    auto s = two_stream_input();
    // Created after parsed, because the constructor of parsed_options installs a recorder of its
    // own and clears the callback when that one ends. An earlier recorder here would miss the
    // boxes of the split.
    qx_test::box_recorder boxes;
    testing::internal::CaptureStderr();
    stream_options_ct opts(s.get(), parsed.opts.codec_opts);
    const std::string err = testing::internal::GetCapturedStderr();
    // Stops here on null, since the checks below index the array.
    ASSERT_NE(opts.data(), nullptr);
    // Specifiers pick the stream and are dropped; the 'v' prefix gives skip_loop_filter to video.
    EXPECT_EQ(entries(opts.data()[0]), (dict{{"threads", "3"}, {"skip_frame", "nokey"}, {"skip_loop_filter", "all"}}));
    EXPECT_EQ(entries(opts.data()[1]), (dict{{"threads", "3"}, {"request_sample_fmt", "s16"}}));
    // An invalid specifier is reported, not applied.
    EXPECT_NE(err.find("Invalid stream specifier: zz."), std::string::npos) << err;
    EXPECT_EQ(boxes.shown, "cmdutils: filter_codec_opts()\ncmdutils: filter_codec_opts()\n");  // once per stream
}

TEST(CodecOptionsPerStream, OnlyWhatTheStreamsMediaTypeTakes) {
    // Neither option has a specifier or a media prefix, so the split rests on the media type
    // alone.
    qx_test::parsed_options parsed(L"p -skip_frame nokey -request_sample_fmt s16 in");
    auto s = two_stream_input();
    stream_options_ct opts(s.get(), parsed.opts.codec_opts);
    EXPECT_EQ(entries(opts.data()[0]), (dict{{"skip_frame", "nokey"}}));
    EXPECT_EQ(entries(opts.data()[1]), (dict{{"request_sample_fmt", "s16"}}));
}

TEST(CodecOptionsPerStream, NoStreamsGiveNoDictionaries) {
    std::unique_ptr<AVFormatContext, format_release> s(avformat_alloc_context());
    stream_options_ct opts(s.get(), nullptr);
    // Without streams the result is a null pointer, not an empty array, so data() has to be
    // checked before it is indexed.
    EXPECT_EQ(opts.data(), nullptr);
}

}  // namespace

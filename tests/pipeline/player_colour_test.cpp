// Colour: pictures are converted with the matrix and range the stream names (BT.601 for an
// unnamed one of standard definition, BT.709 above), checked against a plain conversion of the
// decoded samples by the textbook formulas.
#include "player_fixture.h"

#include <qx_test/test_env.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Within this many levels of the reference in every channel of every pixel.
constexpr int kToleranceLevels = 2;

// The weights of red and blue in luma; green gets what is left, so BT.601 implies 1 - 0.299 -
// 0.114 = 0.587. The whole conversion in reference_bgr follows from these two numbers.
struct matrix_st {
    double kr, kb;
};
constexpr matrix_st kBt601{0.299, 0.114};
constexpr matrix_st kBt709{0.2126, 0.0722};

// A quantiser of 0 makes x264 lossless. The extra encoder settings only save time.
const std::vector<std::string> kLosslessH264 = {"-c:v", "libx264", "-preset", "ultrafast", "-qp", "0"};
// HEVC decodes full range into plain yuv444p with the range as a tag (H.264 gives yuvj444p).
const std::vector<std::string> kLosslessHevc = {"-c:v", "libx265", "-preset", "ultrafast", "-x265-params",
                                                "lossless=1:log-level=error"};

// Colour bars as 4:4:4 lossless video, so that every pixel has its own chroma samples.
std::string colour_bars(const std::string& name, const std::string& size, const std::string& matrix,
                        const std::string& range, const std::vector<std::string>& codec,
                        const std::vector<std::string>& tags) {
    // 0.2 s at 25 frames a second gives 5 frames, of which the test reads the first. The scale
    // filter converts the samples to the matrix and range asked for; what the stream says about
    // them is set apart from that, through `tags`.
    std::vector<std::string> args = {"-f", "lavfi", "-i", "smptehdbars=size=" + size + ":rate=25:duration=0.2",
                                     "-vf", "scale=out_color_matrix=" + matrix + ":out_range=" + range + ",format=yuv444p"};
    args.insert(args.end(), codec.begin(), codec.end());
    // With empty `tags` no colour option is passed, which is how the "unnamed" rows get samples of
    // a known matrix that the player has to guess from the picture size.
    args.insert(args.end(), tags.begin(), tags.end());
    return qx_test::media::make_with_ffmpeg(name, args);
}

// av_frame_free wants the address of the pointer and sets it to null; here that is the deleter's
// own copy.
struct frame_release {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
using frame_ptr = std::unique_ptr<AVFrame, frame_release>;

// The first decoded frame of `path`, with libavcodec alone.
frame_ptr first_frame(const std::string& path) {
    // A failed avformat_open_input frees the context itself, so `input` takes ownership only after
    // the check.
    AVFormatContext* ic = nullptr;
    if (avformat_open_input(&ic, path.c_str(), nullptr, nullptr) < 0) throw std::runtime_error("cannot open " + path);
    std::unique_ptr<AVFormatContext, void (*)(AVFormatContext*)> input(ic, [](AVFormatContext* c) { avformat_close_input(&c); });
    avformat_find_stream_info(ic, nullptr);
    const int video = av_find_best_stream(ic, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (video < 0) throw std::runtime_error("no video in " + path);
    const AVCodec* codec = avcodec_find_decoder(ic->streams[video]->codecpar->codec_id);
    std::unique_ptr<AVCodecContext, void (*)(AVCodecContext*)> dec(avcodec_alloc_context3(codec),
                                                                   [](AVCodecContext* c) { avcodec_free_context(&c); });
    // Copies the stream's size, format and extradata into the decoder. MP4 and Matroska usually
    // keep the H.264 and HEVC parameter sets there and not in the packets, so this has to come
    // before avcodec_open2.
    avcodec_parameters_to_context(dec.get(), ic->streams[video]->codecpar);
    if (avcodec_open2(dec.get(), codec, nullptr) < 0) throw std::runtime_error("no decoder for " + path);
    AVPacket* pkt = av_packet_alloc();
    frame_ptr frame(av_frame_alloc());
    bool got = false;
    // One packet rarely means one picture at once: while the decoder wants more input,
    // avcodec_receive_frame returns an error code, `got` stays false and the loop reads on.
    while (!got && av_read_frame(ic, pkt) >= 0) {
        if (pkt->stream_index == video && avcodec_send_packet(dec.get(), pkt) >= 0)
            got = avcodec_receive_frame(dec.get(), frame.get()) == 0;
        // Each packet read holds a reference to its data, also one of another stream, so it is
        // dropped on every pass before the next read.
        av_packet_unref(pkt);
    }
    // The null packet tells the decoder that the input has ended. With a clip of 5 frames it may
    // still hold every picture back at this point, and draining brings out the first.
    if (!got && avcodec_send_packet(dec.get(), nullptr) >= 0) got = avcodec_receive_frame(dec.get(), frame.get()) == 0;
    // `pkt` is a raw pointer, so it is freed before the throw below.
    av_packet_free(&pkt);
    if (!got) throw std::runtime_error("no frame in " + path);
    return frame;
}

// Maps 0..1 to a byte, rounding to the nearest: 0.5 gives 127.5 and so 128. The clamp is needed
// because some YUV triples lie outside the RGB cube; 1.02 would give 260 and becomes 255.
uint8_t level(double v) { return static_cast<uint8_t>(std::clamp(std::lround(v * 255.0), 0L, 255L)); }

// BGR of a 4:4:4 frame by the formulas of `m`, limited (16..235, 16..240) or full range.
std::vector<uint8_t> reference_bgr(const AVFrame* f, matrix_st m, bool full) {
    // The rows are packed without padding, unlike those of the frame and of the player's picture,
    // so the three need different row strides.
    std::vector<uint8_t> bgr(static_cast<size_t>(f->width) * f->height * 3);
    // Limited range spans 235 - 16 = 219 steps of luma and 240 - 16 = 224 of chroma. A luma sample
    // of 126 is then (126 - 16) / 219 = 0.502, which is level 128 for a grey pixel; read as full
    // range it would stay 126.
    const double yOffset = full ? 0.0 : 16.0, yScale = full ? 255.0 : 219.0, cScale = full ? 255.0 : 224.0;
    for (int y = 0; y < f->height; ++y)
        for (int x = 0; x < f->width; ++x) {
            const double luma = (f->data[0][y * f->linesize[0] + x] - yOffset) / yScale;
            // Chroma is centred on 128 in both ranges, so only its scale depends on `full`.
            const double pb = (f->data[1][y * f->linesize[1] + x] - 128.0) / cScale;
            const double pr = (f->data[2][y * f->linesize[2] + x] - 128.0) / cScale;
            // Inverts Pr = (R - Y) / (2 (1 - kr)), and the next line does the same for blue. For
            // BT.601 the factors come to 1.402 and 1.772, for BT.709 to 1.5748 and 1.8556.
            const double r = luma + 2.0 * (1.0 - m.kr) * pr;
            const double b = luma + 2.0 * (1.0 - m.kb) * pb;
            // Luma is kr R + kg G + kb B with weights that add up to 1; solved for G, this needs r
            // and b unrounded.
            const double g = (luma - m.kr * r - m.kb * b) / (1.0 - m.kr - m.kb);
            uint8_t* p = &bgr[(static_cast<size_t>(y) * f->width + x) * 3];
            // Blue comes first, the byte order in which the test compares the player's picture.
            p[0] = level(b);
            p[1] = level(g);
            p[2] = level(r);
        }
    return bgr;
}

// Each row makes a clip, decodes its first frame with libavcodec, converts it with the expected
// matrix and range, and compares that with the picture the player holds after Open.
TEST(player_colour_test, pictures_follow_the_streams_matrix_and_range) {
    const std::vector<std::string> bt709Tags = {"-colorspace", "bt709", "-color_primaries", "bt709",
                                                "-color_trc", "bt709", "-color_range", "tv"};
    struct row {
        const char* what;
        std::string path;
        matrix_st matrix;
        bool full;
    };
    const row rows[] = {
        {"BT.709 named", colour_bars("bars_bt709.mp4", "320x240", "bt709", "tv", kLosslessH264, bt709Tags), kBt709,
         false},
        {"full range in a tag", colour_bars("bars_full_range.mkv", "320x240", "bt601", "pc", kLosslessHevc,
                                            {"-colorspace", "smpte170m", "-color_range", "pc"}),
         kBt601, true},
        {"full range as yuvj", colour_bars("bars_full_range_bt709.mp4", "320x240", "bt709", "pc", kLosslessH264,
                                           {"-colorspace", "bt709", "-color_range", "pc"}),
         kBt709, true},
        {"unnamed SD", colour_bars("bars_unnamed_sd.mp4", "320x240", "bt601", "tv", kLosslessH264, {}), kBt601, false},
        {"unnamed HD", colour_bars("bars_unnamed_hd.mp4", "1280x720", "bt709", "tv", kLosslessH264, {}), kBt709,
         false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        const frame_ptr decoded = first_frame(r.path);
        // reference_bgr reads all three planes at the same x and y, one byte a sample, which is
        // right only for 8-bit 4:4:4.
        ASSERT_TRUE(decoded->format == AV_PIX_FMT_YUV444P || decoded->format == AV_PIX_FMT_YUVJ444P);
        const std::vector<uint8_t> want = reference_bgr(decoded.get(), r.matrix, r.full);

        // The player gets a link in a fresh folder, so files it writes beside its input stay out
        // of the media cache. The link's target is absolute because a relative one would be
        // resolved from the link's own folder.
        const std::string path = fs::absolute(qx_test::make_temp_dir("colour")).string() + "/" + fs::path(r.path).filename().string();
        fs::create_symlink(fs::absolute(r.path), path);
        ffplay_ct player;
        ASSERT_EQ(player.Open(path.c_str()), 0);
        const qx_bitmap_st got = player.GetPictureInfo();
        ASSERT_EQ(got.width, decoded->width);
        ASSERT_EQ(got.height, decoded->height);
        int worst = 0, worstX = 0, worstY = 0;
        for (int y = 0; y < got.height; ++y)
            for (int x = 0; x < got.width * 3; ++x) {
                // `x` counts bytes here, three to a pixel, and the player's rows are bytePerLine
                // apart while the reference rows are packed.
                const int d = std::abs(got.data[y * got.bytePerLine + x] - want[(static_cast<size_t>(y) * got.width * 3) + x]);
                // Only the worst difference is kept, with its pixel, so a wrong matrix gives one
                // message and not one for each pixel.
                if (d > worst) worst = d, worstX = x / 3, worstY = y;
            }
        EXPECT_LE(worst, kToleranceLevels) << "at " << worstX << "," << worstY;
    }
}

}  // namespace

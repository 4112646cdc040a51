#include "decoder_ffmpeg.h"

#include <qx/image/bitmap.h>
#include <qx/support/strings.h>
#include <qx_test/media.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <numeric>
#include <random>
#include <thread>
#include <vector>

namespace {

std::wstring wide(const std::string& s) { return scq_utf8_to_ws(s.c_str()); }

std::unique_ptr<DecoderFFmpeg> loaded(const std::string& name) {
    auto d = std::make_unique<DecoderFFmpeg>();
    d->Initialize();
    EXPECT_EQ(d->Load(wide(qx_test::media::make(name)).c_str()), 0) << name;
    return d;
}

VideoInfo1_st empty_record() {
    VideoInfo1_st r{};
    r.size = sizeof r;
    return r;
}

// The number in the picture the decoder gives for `n`, asked once: -2 for no picture, -3 for the
// picture of another frame.
int code_of(DecoderFFmpeg& d, int n) {
    d.SetPosition(n);
    auto* picture = static_cast<const std::uint8_t*>(d.GetFrame());
    if (!picture) return -2;
    if (d.GetPosition() != n) return -3;
    return qx_test::media::read_frame_number(picture, 320, 240, 320 * 3);
}

// Polls the buffering position, as a host does, until the index is complete (bounded); returns it.
int wait_for_count(DecoderFFmpeg& d) {
    int progress = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while ((progress = d.GetBufferingPos()) >= 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return progress;
}

}  // namespace

TEST(DecoderFFmpeg, LoadDescribesTheVideo) {
    auto d = loaded("gop12_bframes.mp4");
    EXPECT_STREQ(d->GetName(), L"DecoderFFmpeg");
    VideoInfo1_st in = empty_record(), out = empty_record();
    ASSERT_EQ(d->GetVideoInfo(&in, &out), 0);
    EXPECT_EQ(in.width, 320);
    EXPECT_EQ(in.height, 240);
    EXPECT_EQ(in.pixelFormat, QX_PXF_24bppRGB);
    EXPECT_GE(in.bytePerLine, 320 * 3);
    EXPECT_EQ(in.firstFrame, 0);
    EXPECT_EQ(in.frameCount, 300);
    EXPECT_FLOAT_EQ(in.frameRate, 25.0f);
    EXPECT_EQ(out.frameCount, in.frameCount);
    EXPECT_EQ(d->GetPosition(), 0);
    EXPECT_EQ(d->GetFrameHeader(), nullptr);
    EXPECT_EQ(d->GetFrameFooter(), nullptr);
    EXPECT_EQ(d->GetMainHeader(), nullptr);
    EXPECT_EQ(d->GetFrameImage(), d->GetFrame()) << "a frame is its image alone";
}

// Load2's geometry gives way to the file's, and the record names the pictures' real format.
TEST(DecoderFFmpeg, Load2TakesTheFilesGeometry) {
    DecoderFFmpeg d;
    d.Initialize();
    ASSERT_EQ(d.Load2(wide(qx_test::media::make("gop12_bframes.mp4")).c_str(), 100, 50, QX_PXF_32bppARGB), 0);
    VideoInfo1_st in = empty_record();
    d.GetVideoInfo(&in, nullptr);
    EXPECT_EQ(in.width, 320);
    EXPECT_EQ(in.height, 240);
    EXPECT_EQ(in.pixelFormat, QX_PXF_24bppRGB);
    EXPECT_EQ(code_of(d, 7), 7);
}

TEST(DecoderFFmpeg, MissingFileFailsWithThePlayersCode) {
    DecoderFFmpeg d;
    d.Initialize();
    const int rc = d.Load(L"/nonexistent/clip.mp4");
    EXPECT_EQ(static_cast<unsigned>(rc) & 0xFFFF0000u, 0xC0000000u) << rc;
    EXPECT_EQ(d.GetPosition(), -1);
    EXPECT_EQ(d.GetFrame(), nullptr);
}

// Every frame by number, in order, at random (seed printed) and backwards.
TEST(DecoderFFmpeg, FramesByNumber) {
    auto d = loaded("gop12_bframes.mp4");
    const int frames = 300;
    std::vector<int> order(frames);
    std::iota(order.begin(), order.end(), 0);
    for (int n : order) ASSERT_EQ(code_of(*d, n), n) << "in order";
    const unsigned seed = static_cast<unsigned>(std::random_device{}());
    std::printf("random order seed %u\n", seed);
    std::shuffle(order.begin(), order.end(), std::mt19937(seed));
    for (int i = 0; i < 60; ++i) ASSERT_EQ(code_of(*d, order[i]), order[i]) << "seed " << seed;
    for (int n = frames - 1; n >= frames - 30; --n) ASSERT_EQ(code_of(*d, n), n) << "backwards";
    // Until the decode confirms the count, a request past the container's claim is asked as made.
    ASSERT_EQ(wait_for_count(*d), -frames);
    EXPECT_EQ(d->SetPosition(frames + 10), frames - 1) << "clamped to the file";
    EXPECT_EQ(d->GetCachedFrame(5), d->GetFrame());
    EXPECT_EQ(d->GetPosition(), 5);
}

// A file without a frame count: positions stay negative until GetBufferingPos has the total.
TEST(DecoderFFmpeg, CountFromTheBufferingPosition) {
    auto d = loaded("hevc_open_gop.mkv");
    VideoInfo1_st out = empty_record();
    d->GetVideoInfo(nullptr, &out);
    // While the count is unknown, frames are served all the same.
    if (d->GetBufferingPos() >= 0) {
        EXPECT_EQ(code_of(*d, 10), 10);
    }
    ASSERT_EQ(wait_for_count(*d), -200);
    d->GetVideoInfo(nullptr, &out);
    EXPECT_EQ(out.frameCount, 200);
    EXPECT_EQ(code_of(*d, 150), 150);
}

// Streams whose container gives no count, or a short one: frames are served at once, before any
// host polls the buffering position, and past the claim.
TEST(DecoderFFmpeg, FramesAreServedBeforeTheCountIsKnown) {
    for (const char* name : {"raw_annexb.h264", "understated_count.avi"}) {
        auto d = loaded(name);
        const int last = qx_test::media::recipe(name).frames - 1;
        for (int n : {50, 3, last}) EXPECT_EQ(code_of(*d, n), n) << name;
    }
}

// Key flags and times from the index once it is complete; nothing for frames it lacks.
TEST(DecoderFFmpeg, FrameFactsComeFromTheIndex) {
    auto d = loaded("gop12_bframes.mp4");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (d->GetBufferingPos() >= 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    bool key = false;
    double seconds = -1;
    for (int n : {0, 1, 11, 12, 13, 299}) {
        ASSERT_TRUE(d->FrameFacts(n, &key, &seconds)) << n;
        EXPECT_EQ(key, n % 12 == 0) << n;
        EXPECT_NEAR(seconds, n / 25.0, 1e-3) << n;
    }
    EXPECT_FALSE(d->FrameFacts(300, &key, &seconds));
    EXPECT_FALSE(d->FrameFacts(-1, &key, &seconds));
}

// An out record of another format: GetFrameImage gives the converted picture of the frame.
TEST(DecoderFFmpeg, ConversionFillsTheOutPicture) {
    auto d = loaded("gop12_bframes.mp4");
    VideoInfo1_st in = empty_record(), out = empty_record();
    d->GetVideoInfo(&in, &out);
    out.pixelFormat = QX_PXF_32bppARGB;
    out.bytePerLine = 0;
    ASSERT_GE(d->SetVideoInfo(nullptr, &out), 0);
    d->SetPosition(42);
    auto* bgr = static_cast<const std::uint8_t*>(d->GetFrame());
    auto* bgra = static_cast<const std::uint8_t*>(d->GetFrameImage());
    ASSERT_NE(bgr, nullptr);
    ASSERT_NE(bgra, nullptr);
    ASSERT_NE(static_cast<const void*>(bgr), static_cast<const void*>(bgra));
    std::vector<std::uint8_t> back(320 * 240 * 3);
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x)
            for (int c = 0; c < 3; ++c) back[(y * 320 + x) * 3 + c] = bgra[y * 320 * 4 + x * 4 + c];
    EXPECT_EQ(qx_test::media::read_frame_number(back.data(), 320, 240, 320 * 3), 42);
}

// Decoders opened, read and closed by several threads at once, so that players start and stop
// while others run; the sanitizer builds check that nothing of the shared start-up is lost.
TEST(DecoderFFmpeg, SeveralDecodersOpenAtOnce) {
    const std::string path = qx_test::media::make("gop12_bframes.mp4");
    constexpr int kThreads = 4;
    std::vector<std::thread> threads;
    std::vector<int> failures(kThreads, 0);
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 2; ++round) {
                DecoderFFmpeg d;
                d.Initialize();
                if (d.Load(wide(path).c_str()) != 0) {
                    ++failures[t];
                    continue;
                }
                for (int n : {t * 37, 299 - t, 150})
                    if (code_of(d, n) != n) ++failures[t];
            }
        });
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(std::accumulate(failures.begin(), failures.end(), 0), 0);
}

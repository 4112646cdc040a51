// Real footage (a street scene from the OpenCV samples, when installed) in the containers and codecs
// the catalogue covers, opened for the first time so that requests meet the index being built:
// every frame asked for is the one a plain sequential decode gives with that number, compared by
// the luma plane the player decoded (the same decoder gives the same bytes).
#include "player_fixture.h"
#include "reference_decode.h"

#include <qx_test/media.h>
#include <qx_test/test_env.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
}

namespace {

const char* const kFootage = "/usr/share/doc/opencv-doc/examples/data/vtest.avi";

// FNV-1a over the luma plane, row by row (the padding between rows is not the picture's).
uint64_t luma_hash(const AVFrame* f) {
    uint64_t h = 1469598103934665603ull;
    for (int y = 0; y < f->height; ++y) {
        const uint8_t* row = f->data[0] + static_cast<ptrdiff_t>(y) * f->linesize[0];
        for (int x = 0; x < f->width; ++x) h = (h ^ row[x]) * 1099511628211ull;
    }
    return h;
}

struct variant_st {
    const char* name;
    std::vector<std::string> encode;  // ffmpeg options after the input (none: the footage as it is)
};

// 400 frames of the footage, turned into each kind of file whose frames are hard to number.
const variant_st kVariants[] = {
    {"MPEG-4 part 2 in AVI, as shot", {}},
    {"vtest_h264_bframes.mp4", {"-c:v", "libx264", "-g", "50", "-bf", "3"}},
    {"vtest_h264.ts", {"-c:v", "libx264", "-g", "48", "-bf", "2", "-f", "mpegts"}},
    {"vtest_hevc.mkv", {"-c:v", "libx265", "-x265-params", "log-level=error:keyint=60"}},
    {"vtest_vp9.webm", {"-c:v", "libvpx-vp9", "-deadline", "realtime", "-cpu-used", "8", "-g", "60"}},
};

std::string media_for(const variant_st& v) {
    if (v.encode.empty()) return kFootage;
    std::vector<std::string> args = {"-i", kFootage, "-frames:v", "400", "-an"};
    args.insert(args.end(), v.encode.begin(), v.encode.end());
    return qx_test::media::make_with_ffmpeg(v.name, args);
}

TEST(player_real_footage_test, requests_while_the_index_is_built_give_the_decoders_frames) {
    if (!std::filesystem::exists(kFootage)) GTEST_SKIP() << kFootage << " is not installed (package opencv-doc)";
    for (const variant_st& v : kVariants) {
        SCOPED_TRACE(v.name);
        const std::string cached = media_for(v);
        std::vector<uint64_t> ref;
        qx_test::decode_every_frame(cached, 1, [](const AVStream*) {}, [&](const AVFrame* f) { ref.push_back(luma_hash(f)); });
        ASSERT_GT(ref.size(), 300u);
        const int last = static_cast<int>(ref.size()) - 1;

        // A private link, so that the ".idx" is made here and this is a first open.
        const std::string path = qx_test::make_temp_dir("footage") + "/" + std::filesystem::path(cached).filename().string();
        std::filesystem::create_symlink(std::filesystem::absolute(cached), path);
        ffplay_ct player;
        ASSERT_EQ(player.Open(path.c_str()), 0);
        std::vector<int> order;
        std::mt19937 rng(20261226);
        std::uniform_int_distribution<int> pick(0, last);
        for (int i = 0; i < 80; ++i) order.push_back(pick(rng));
        for (int n = 120; n < 180; ++n) order.push_back(n);        // in sequence
        for (int n = last; n > last - 30; --n) order.push_back(n);  // backwards from the end
        int wrong = 0;
        for (const int n : order) {
            const AVFrame* f = player.GetFramePlanes(n);
            const bool exact = f && player.display() == n && luma_hash(f) == ref[n];
            if (!exact && ++wrong <= 5) ADD_FAILURE() << "frame " << n << (f ? " differs" : " not delivered");
        }
        EXPECT_EQ(wrong, 0) << "of " << order.size() << " requests";
        EXPECT_EQ(qx_test::wait_for_index(player), -static_cast<int>(ref.size()));
    }
}

}  // namespace

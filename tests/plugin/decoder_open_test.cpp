// Opening through the decoder: every open that cannot succeed gives its own code within bounded
// time and leaves nothing to index; paths are taken whole, never cut into another file's name;
// a cover picture is the file's one frame.
#include "decoder_ffmpeg.h"

#include <qx/support/text_convert.h>
#include <qx_test/media.h>
#include <qx_test/test_env.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using clock_type = std::chrono::steady_clock;

// Every open that cannot succeed is refused within this time.
constexpr auto kRefusalLimit = std::chrono::seconds(2);

std::wstring wide(const std::string& s) { return qx::support::to_wide(s.c_str()); }

std::string audio_only() {
    return qx_test::media::make_with_ffmpeg("audio_only.m4a",
                                            {"-f", "lavfi", "-i", "sine=frequency=440:duration=2", "-c:a", "aac"});
}

// An MP3 whose only video stream is a cover picture: frame 7 of a catalogue file.
std::string cover_art() {
    const std::string cover = qx_test::media::make_with_ffmpeg(
        "cover_frame7.png", {"-i", qx_test::media::make("gop12_bframes.mp4"), "-vf", "select=eq(n\\,7)",
                             "-frames:v", "1"});
    return qx_test::media::make_with_ffmpeg(
        "cover_art.mp3", {"-f", "lavfi", "-i", "sine=frequency=440:duration=3", "-i", cover, "-map", "0:a",
                          "-map", "1:v", "-c:a", "libmp3lame", "-c:v", "png", "-disposition:v", "attached_pic"});
}

// The text a 1024-byte scratch slot keeps of `s`: 1023 bytes, never half a character.
std::string cut_like_a_scratch_slot(const std::string& s) {
    size_t cut = 1023;
    while ((static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80) --cut;
    return s.substr(0, cut);
}

void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// A link to the cached file `name` at `path`.
void link_media(const std::string& name, const std::string& path) {
    fs::create_symlink(fs::absolute(qx_test::media::make(name)), path);
}

TEST(DecoderOpen, EachFailedOpenHasItsOwnCodeAndLeavesNothingToIndex) {
    const std::string dir = qx_test::make_temp_dir("refused");
    fs::create_directory(dir + "/folder.mp4");
    ASSERT_EQ(::mkfifo((dir + "/fifo.mp4").c_str(), 0600), 0);
    write_file(dir + "/noise.mp4", std::string(4096, '\x5A'));
    struct row {
        const char* what;
        std::string path;
        uint32_t code;
    };
    const row rows[] = {
        {"missing file", dir + "/missing.mp4", 0xC000FFFE},
        {"folder", dir + "/folder.mp4", 0xC000FFEB},
        {"FIFO without a writer", dir + "/fifo.mp4", 0xC000FFA1},
        {"character device", "/dev/zero", 0xC000FFA1},
        {"audio without video", audio_only(), 0xC000AC08},
        {"not media", dir + "/noise.mp4", 0xC000FFFC},
        {"a name past the system's limit", dir + "/" + std::string(300, 'n') + ".mp4", 0xC000FFDC},
    };
    // A decoder that held a file before: a failed load closes it.
    DecoderFFmpeg d;
    d.Initialize();
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        ASSERT_EQ(d.Load(wide(qx_test::media::make("one_frame.mp4")).c_str()), 0);
        const auto start = clock_type::now();
        EXPECT_EQ(static_cast<uint32_t>(d.Load(wide(r.path).c_str())), r.code);
        EXPECT_LT(clock_type::now() - start, kRefusalLimit);
        EXPECT_EQ(static_cast<uint32_t>(d.GetBufferingPos()), 0xC0000002u) << "nothing to index";
        EXPECT_EQ(d.GetPosition(), -1);
        EXPECT_EQ(d.GetFrame(), nullptr);
    }
    EXPECT_EQ(static_cast<uint32_t>(d.Load(nullptr)), 0xC000F039u);
    EXPECT_FALSE(fs::exists(dir + "/fifo.mp4.idx"));
}

// Each path names one file, and a decoy waits where a cut would lead: the decoder opens the file
// named (300 frames of 320x240) or refuses, and never the decoy (60 frames of 853x480).
TEST(DecoderOpen, PathsAreTakenWholeOrRefused) {
    const std::string dir = fs::absolute(qx_test::make_temp_dir("paths")).string();
    // 400 Hangul characters (U+D55C) in five folders, past the 1023 bytes of a scratch slot.
    std::string hangul = dir;
    for (int i = 0; i < 5; ++i) {
        hangul += '/';
        for (int c = 0; c < 80; ++c) hangul += "\xED\x95\x9C";
    }
    hangul += "/clip.mp4";
    // 4096 bytes, one more than the system takes.
    std::string longest = dir;
    while (longest.size() + 241 + 11 <= 4096) longest += '/' + std::string(240, 'a');
    longest += '/' + std::string(4096 - longest.size() - 10, 'b') + "/clip.mp4";
    const std::string newline = dir + "/first\nsecond.mp4";
    struct row {
        const char* what;
        std::string path;
        std::string decoy;  // where a cut path would lead
        bool creatable;     // the system can hold the path
    };
    row rows[] = {
        {"400 Hangul characters", hangul, cut_like_a_scratch_slot(hangul), true},
        {"4096 bytes", longest, cut_like_a_scratch_slot(longest), false},
        {"a newline", newline, dir + "/first", true},
    };
    ASSERT_EQ(longest.size(), 4096u);
    for (row& r : rows) {
        SCOPED_TRACE(r.what);
        if (r.creatable) {
            fs::create_directories(fs::path(r.path).parent_path());
            link_media("gop12_bframes.mp4", r.path);
        }
        fs::create_directories(fs::path(r.decoy).parent_path());
        link_media("w853x480.mp4", r.decoy);

        DecoderFFmpeg d;
        d.Initialize();
        const int loaded = d.Load(wide(r.path).c_str());
        VideoInfo1_st in{};
        in.size = sizeof in;
        d.GetVideoInfo(&in, nullptr);
        if (r.creatable) {
            ASSERT_EQ(loaded, 0);
            EXPECT_EQ(in.width, 320);
            EXPECT_EQ(in.frameCount, 300);
            EXPECT_EQ(qx_test::media::read_frame_number(static_cast<const uint8_t*>(d.GetCachedFrame(123)), 320, 240,
                                                        in.bytePerLine),
                      123);
        } else {
            EXPECT_EQ(static_cast<uint32_t>(loaded), 0xC000FFDCu) << "refused: the name is too long";
            EXPECT_NE(in.width, 853);
        }
        d.Close();
        EXPECT_FALSE(fs::exists(r.decoy + ".idx")) << "nothing written beside another file";
    }
}

TEST(DecoderOpen, ACoverPictureIsTheFilesOneFrame) {
    const std::string path = fs::absolute(qx_test::make_temp_dir("cover")).string() + "/song.mp3";
    fs::create_symlink(fs::absolute(cover_art()), path);
    DecoderFFmpeg d;
    d.Initialize();
    const auto start = clock_type::now();
    ASSERT_EQ(d.Load(wide(path).c_str()), 0);
    EXPECT_LT(clock_type::now() - start, kRefusalLimit);
    VideoInfo1_st in{};
    in.size = sizeof in;
    d.GetVideoInfo(&in, nullptr);
    EXPECT_EQ(in.width, 320);
    EXPECT_EQ(in.frameCount, 1);
    EXPECT_EQ(d.GetBufferingPos(), -1);
    const auto* picture = static_cast<const uint8_t*>(d.GetCachedFrame(5));
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(d.GetPosition(), 0);
    EXPECT_EQ(qx_test::media::read_frame_number(picture, 320, 240, in.bytePerLine), 7);
}

}  // namespace

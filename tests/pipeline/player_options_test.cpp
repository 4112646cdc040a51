// The player options that change how an input is read: each does what it says, or the open fails
// with the option engine's error.
#include "player_fixture.h"

#include <qx_test/test_env.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The player with the facts the options change in view.
class probe_player_ct : public ffplay_ct {
public:
    // Opens `path` with `options` before it, as the run entry parses a command line.
    int open_with(const std::vector<std::string>& options, const std::string& path) {
        // The finished list starts with a stand for the program name, as argv[0] does, and ends
        // with the path: {"-vst", "v:1"} gives ffplay_ct, -vst, v:1, -i, --, path, six arguments.
        std::vector<std::string> args = {"ffplay_ct"};
        args.insert(args.end(), options.begin(), options.end());
        for (const char* a : {"-i", "--"}) args.push_back(a);
        args.push_back(path);
        std::vector<char*> argv;
        // Pointers are taken only after the last push_back: growing the vector moves its strings
        // and would leave earlier pointers dangling. `args` must stay alive and unchanged until
        // main() returns.
        for (std::string& a : args) argv.push_back(a.data());
        // The terminating null that C promises after the last argument; the count passed on leaves
        // it out.
        argv.push_back(nullptr);
        return main(static_cast<int>(args.size()), argv.data());
    }
    // Needs the delivery lock, so not to be called while another thread holds that lock and waits
    // for the caller.
    int delivered_width() {
        sync_lock_guard hold(m_deliveryLock);
        return m_curWidth;
    }
    // Call only after a successful open, since m_is is dereferenced without a check.
    int queued_packets() { return m_is.load()->videoq.nb_packets(); }
};

// Two video streams: 320x240 (300 frames) first, 853x480 (60 frames) second.
std::string two_videos() {
    // The order of the -map options makes the 853x480 video the second stream, "v:1". Streams are
    // copied, not encoded again, so sizes and frame counts stay those of the two sources.
    return qx_test::media::make_with_ffmpeg(
        "two_videos.mkv", {"-i", qx_test::media::make("gop12_bframes.mp4"), "-i", qx_test::media::make("w853x480.mp4"),
                           "-map", "0:v", "-map", "1:v", "-c", "copy"});
}

// Gives a cached file a path in a directory of its own, so that an ".idx" written beside that path
// does not land in the cache. The link's target is made absolute because a relative one would be
// resolved from the link's directory. A link that cannot be made throws.
std::string linked(const std::string& cached, const std::string& name) {
    const std::string path = fs::absolute(qx_test::make_temp_dir("options")).string() + "/" + name;
    fs::create_symlink(fs::absolute(cached), path);
    return path;
}

TEST(player_options_test, a_video_stream_specifier_chooses_the_stream_and_keeps_no_index_file) {
    const std::string path = linked(two_videos(), "two.mkv");
    probe_player_ct player;
    ASSERT_EQ(player.open_with({"-vst", "v:1"}, path), 0);
    EXPECT_EQ(player.GetPictureInfo().width, 853);
    // A finished index is reported as the negated frame count: -60 proves that the second stream
    // was numbered, as the first would give -300.
    EXPECT_EQ(qx_test::wait_for_index(player), -60);
    EXPECT_EQ(qx_test::fetch_frame(player, 33), 33);
    player.Close();
    EXPECT_FALSE(fs::exists(path + ".idx")) << "the index beside the media is the default stream's";

    // The file has only v:0 and v:1, so v:5 matches no stream.
    probe_player_ct none;
    EXPECT_EQ(none.open_with({"-vst", "v:5"}, path), kPlayNoVideo);
}

TEST(player_options_test, low_resolution_decodes_smaller_pictures_into_the_full_output) {
    const std::string path = qx_test::private_media("mjpeg.avi");
    struct row {
        const char* lowres;
        int width;  // of the decoded frames; the output picture stays 320 wide
    };
    // Each step halves the decoded size: 1 gives 320 / 2 = 160. A 9 is beyond the decoder's limit
    // of 3 and is brought down to it: 320 / 8 = 40.
    for (const row& r : {row{"1", 160}, row{"9", 40}}) {  // MJPEG goes down to 1/8
        SCOPED_TRACE(r.lowres);
        probe_player_ct player;
        ASSERT_EQ(player.open_with({"-lowres", r.lowres}, path), 0);
        EXPECT_EQ(player.GetPictureInfo().width, 320);
        player.SetPosition(5);
        // One call may return before frame 5 is shown, so it is repeated; the bound of 30 turns a
        // frame that never comes into a failed check below instead of a hang.
        for (int i = 0; i < 30 && player.display() != 5; ++i) player.GetFrameBuffer(-1);
        EXPECT_EQ(player.display(), 5);
        EXPECT_EQ(player.delivered_width(), r.width);
    }
}

TEST(player_options_test, an_infinite_buffer_reads_past_the_queue_limit) {
    const std::string path = qx_test::private_media("gop250.mp4");
    for (bool infinite : {false, true}) {
        SCOPED_TRACE(infinite);
        probe_player_ct player;
        ASSERT_EQ(player.open_with(infinite ? std::vector<std::string>{"-infbuf"} : std::vector<std::string>{}, path), 0);
        // The index must be complete first, so that the packets counted below come from plain
        // reading ahead and not from the pass that builds it.
        ASSERT_LT(qx_test::wait_for_index(player), 0);
        ASSERT_EQ(qx_test::fetch_frame(player, 0), 0);  // paused at the start: only the read thread works on
        // Reading the whole file takes far less than the limit; the queue limit holds at once.
        const auto end = std::chrono::steady_clock::now() + (infinite ? std::chrono::seconds(10) : std::chrono::seconds(1));
        // The infinite case leaves as soon as 400 packets are queued. The limited case is expected
        // to use up its whole second, which gives the read thread time to overrun the limit if
        // nothing holds it.
        while (player.queued_packets() < 400 && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (infinite)
            EXPECT_GE(player.queued_packets(), 400);
        else
            EXPECT_LT(player.queued_packets(), 100) << "about a second of video ahead";
    }
}

// Guards g_log, since FFmpeg may call the log callback from several threads of the player at once.
std::mutex g_logLock;
std::string g_log;
// Appends each message up to AV_LOG_INFO to g_log; higher levels are more verbose and are dropped.
// It is formatted before the lock is taken, to hold that briefly.
void capture(void*, int level, const char* fmt, va_list args) {
    if (level > AV_LOG_INFO) return;
    std::vector<char> line(1024);
    const int n = std::vsnprintf(line.data(), line.size(), fmt, args);
    std::lock_guard<std::mutex> hold(g_logLock);
    // vsnprintf returns the length the whole text would have had, or a negative value on error.
    // The clamp turns that into what the buffer holds: -1 appends nothing, 3000 appends the 1023
    // characters stored.
    g_log.append(line.data(), static_cast<size_t>(std::clamp(n, 0, static_cast<int>(line.size()) - 1)));
}

TEST(player_options_test, status_describes_the_input_in_the_log_unless_turned_off) {
    const std::string path = qx_test::private_media("gop12_bframes.mp4");
    av_log_set_callback(capture);
    for (bool stats : {true, false}) {
        SCOPED_TRACE(stats);
        {
            std::lock_guard<std::mutex> hold(g_logLock);
            // Without this the text of the first run would still be found in the second, which
            // expects none.
            g_log.clear();
        }
        probe_player_ct player;
        ASSERT_EQ(player.open_with(stats ? std::vector<std::string>{} : std::vector<std::string>{"-nostats"}, path), 0);
        // Closed before the lock is taken, because a message logged while closing needs the same
        // lock in capture(). `hold` is also declared after `player`, so it is released before the
        // player is destroyed.
        player.Close();
        std::lock_guard<std::mutex> hold(g_logLock);
        EXPECT_EQ(g_log.find("Input #0, mov,mp4") != std::string::npos, stats) << g_log;
    }
    // The callback is global to the process; tests that run later get the default one back.
    av_log_set_callback(av_log_default_callback);
}

TEST(player_options_test, a_start_time_or_a_duration_fails_the_open) {
    const std::string path = qx_test::private_media("gop12_bframes.mp4");
    for (const char* option : {"-ss", "-t"}) {
        SCOPED_TRACE(option);
        probe_player_ct player;
        EXPECT_EQ(player.open_with({option, "2"}, path), AVERROR(ENOTSUP));
        // A failed open leaves the player callable, with no picture to give.
        EXPECT_EQ(player.GetFrameBuffer(0), nullptr);
    }
}

}  // namespace

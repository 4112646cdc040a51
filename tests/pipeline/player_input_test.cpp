// The player on bad input and at the edges of its lifecycle: clear failures or correct frames,
// within bounded time; closing and destroying while the threads are busy.
#include "player_fixture.h"
#include "reference_decode.h"

#include <qx_test/test_env.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <thread>

namespace {

namespace fs = std::filesystem;
using qx_test::fetch_frame;

using qx_test::build_index;
using qx_test::expect_frames_match;
using qx_test::read_file;
using qx_test::write_file;

// Covers an empty file, random bytes and half an MP4. Each must give the error code in bounded
// time, and the object must still answer calls after the failed Open, with null pointers.
TEST(player_input_test, files_that_cannot_be_played_fail_open_quickly) {
    const std::string dir = qx_test::make_temp_dir("bad");
    write_file(dir + "/empty.mp4", {});
    std::vector<char> noise(64 * 1024);
    // A fixed seed gives the same noise on every run.
    std::mt19937 rng(42);
    for (char& c : noise) c = static_cast<char>(rng());
    write_file(dir + "/noise.mp4", noise);
    // The first half of an MP4 whose index sits at its end: nothing to find the frames with.
    std::vector<char> head = read_file(qx_test::media::make("gop12_bframes.mp4"));
    head.resize(head.size() / 2);
    write_file(dir + "/half.mp4", head);

    for (const char* name : {"empty.mp4", "noise.mp4", "half.mp4"}) {
        const auto start = std::chrono::steady_clock::now();
        ffplay_ct player;
        EXPECT_EQ(player.Open((dir + "/" + name).c_str()), kPlayOpenFailed) << name;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20)) << name;
        EXPECT_EQ(player.GetFrameBuffer(3), nullptr) << name;
        EXPECT_EQ(player.GetPictureInfo().data, nullptr) << name;
    }
    ffplay_ct player;
    // The casts pick the overload: a bare nullptr would fit both the wide and the narrow one.
    EXPECT_EQ(player.Open(static_cast<const wchar_t*>(nullptr)), kPlayNullPath);
    EXPECT_EQ(player.Open(static_cast<const char*>(nullptr)), kPlayNullPath);
}

TEST(player_input_test, a_file_cut_in_the_middle_plays_up_to_the_cut) {
    // A TS cut mid-packet, and an MP4 whose index (at its front) still lists the frames cut off:
    // the decoder then fails on the partial last packet, and must still give every frame it has.
    struct row {
        const char* source;
        const char* cut;
    };
    const row rows[] = {{"ts_open_gop_start_1h.ts", "cut.ts"}, {"damaged_last_packet.mp4", "cut.mp4"}};
    const std::string dir = qx_test::make_temp_dir("cut");
    for (const row& r : rows) {
        SCOPED_TRACE(r.cut);
        std::vector<char> bytes = read_file(qx_test::media::make(r.source));
        // 1,000,000 bytes become 600,077, which is 3,191 TS packets of 188 bytes and 169 bytes of
        // the next.
        bytes.resize(bytes.size() * 6 / 10 + 77);  // mid-packet
        const std::string path = dir + "/" + r.cut;
        write_file(path, bytes);
        // The expected count and codes come from the cut file, so frames lost with the tail are
        // not asked for.
        const std::vector<int> ref = qx_test::reference_frame_codes(path);
        // Guards against a reference so short that the loop below would prove little.
        ASSERT_GT(ref.size(), 50u);

        ffplay_ct player;
        ASSERT_EQ(player.Open(path.c_str()), 0);
        EXPECT_EQ(qx_test::wait_for_index(player, 20000), -static_cast<int>(ref.size()))
            << "the count becomes what decodes";
        // Strides of 7, then single steps near the end, where the damage is. With 100 frames it
        // visits 0, 7, ... 91, 98, 99; a stride is taken only when it lands before the last frame,
        // so that one is never jumped over.
        for (size_t n = 0; n < ref.size() && !HasFailure(); n += n + 8 < ref.size() ? 7 : 1) {
            // A negative code means that the plain decode has no frame number to compare with
            // here.
            if (ref[n] >= 0) {
                EXPECT_EQ(fetch_frame(player, static_cast<int>(n)), ref[n]) << "frame " << n;
            }
        }
    }
}

// Four indexes that do not belong to the file are put beside it in turn. Each time the frames must
// be right and the index must end up byte for byte as it was.
TEST(player_input_test, index_files_that_do_not_fit_are_rebuilt_and_frames_stay_right) {
    const std::string path = qx_test::private_media("hevc_open_gop.mkv");
    const std::vector<int>& ref = qx_test::reference_codes("hevc_open_gop.mkv");
    const int count = build_index(path);
    ASSERT_EQ(count, static_cast<int>(ref.size()));
    const std::vector<char> good = read_file(path + ".idx");

    // Another file's index of the same frame count, taken from a file of other content.
    const std::string other = qx_test::private_media("vp9.webm");
    build_index(other);
    std::vector<char> foreign = read_file(other + ".idx");
    // The first four bytes are the capacity. With equal counts the player cannot tell the foreign
    // index by its count alone, which is the point of this case.
    ASSERT_EQ(std::vector<char>(foreign.begin(), foreign.begin() + 4), std::vector<char>(good.begin(), good.begin() + 4));

    std::vector<char> huge = good;
    // With the line below, the little-endian capacity becomes 0x7FFFFFFF, or 2,147,483,647 frames,
    // the largest value an int32_t holds.
    huge[0] = huge[1] = huge[2] = static_cast<char>(0xFF);
    huge[3] = 0x7F;
    std::vector<char> truncated = good;
    // The header still announces all the entries, while a third of the bytes is gone.
    truncated.resize(truncated.size() * 2 / 3);
    struct row {
        const char* what;
        std::vector<char> bytes;
    };
    const row rows[] = {{"truncated", truncated}, {"huge counts", huge}, {"another file's", foreign},
                        {"header only", std::vector<char>(good.begin(), good.begin() + 16)}};
    unsigned seed = 11;
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        write_file(path + ".idx", r.bytes);
        ffplay_ct player;
        ASSERT_EQ(player.Open(path.c_str()), 0);
        // Runs before the wait, so that requests also meet the player while it is still replacing
        // the index.
        expect_frames_match(player, ref, ++seed);
        EXPECT_EQ(qx_test::wait_for_index(player), -count);
        // Close comes before the comparison so that the player has finished with the index file.
        player.Close();
        EXPECT_EQ(read_file(path + ".idx"), good) << "rebuilt and written again";
    }
}

// A player whose video thread can be stopped, so that every request after it misses.
class stalled_player_ct : public ffplay_ct {
public:
    // Aborts the video packet queue and waits up to 10 s for the decoder thread to end. It needs
    // an open player, since it goes through m_is, and returns false if the thread is still running
    // at the deadline.
    bool stop_decoding() {
        m_is.load()->videoq.abort();
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (m_is.load()->viddec.running.load() && std::chrono::steady_clock::now() < end) {
            // A resting decoder never takes a packet to see the abort (and frames it still holds
            // may rest it again): wake it until it ends.
            toggle_pause(m_is, false);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return !m_is.load()->viddec.running.load();
    }
};

// A file that cannot be opened gives no lines.
std::vector<std::string> read_lines(const std::string& p) {
    std::ifstream in(p);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Stops the decoder after frame 2, so that requests for 40 and 41 must miss, and then reads what
// the player logged. In the second pass the log's name is already taken by a link to another file,
// whose content must stay as it is.
TEST(player_input_test, a_miss_is_reported_with_the_decoded_frames_and_never_through_a_link) {
    const std::string path = qx_test::private_media("gop12_bframes.mp4");
    // A second call gives a second folder, so the two players do not share a ".log".
    const std::string linked = qx_test::private_media("gop12_bframes.mp4");
    const std::string victim = qx_test::make_temp_dir("victim") + "/victim.txt";
    write_file(victim, {'k', 'e', 'e', 'p'});
    fs::create_symlink(victim, linked + ".log");

    for (const std::string& media : {path, linked}) {
        SCOPED_TRACE(media);
        stalled_player_ct player;
        ASSERT_EQ(player.Open(media.c_str()), 0);
        // Puts a known picture on display first; the misses must leave it there, and the log must
        // name it as display=2.
        ASSERT_EQ(fetch_frame(player, 2), 2);
        ASSERT_TRUE(player.stop_decoding());
        // The limit covers both misses together: a request that cannot be met has to return, not
        // wait for a decoder that has ended.
        const auto start = std::chrono::steady_clock::now();
        player.GetFrameBuffer(40);
        player.GetFrameBuffer(41);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
        EXPECT_EQ(player.display(), 2) << "the old picture stays";
    }
    EXPECT_EQ(read_file(victim), (std::vector<char>{'k', 'e', 'e', 'p'})) << "written through the link";

    const std::vector<std::string> lines = read_lines(path + ".log");
    std::vector<std::string> headers;
    int slots = 0;
    for (const std::string& line : lines) {
        // rfind with position 0 tests only the start of the line, so it works as "begins with".
        if (line.rfind("ffplay.GetFrameBuffer(", 0) == 0) {
            // Keeps the part before " decoded=", as what follows is not fixed by the test. If that
            // text is absent, find returns npos and the whole line is kept, which then fails the
            // comparison below.
            headers.push_back(line.substr(0, line.find(" decoded=")));
            EXPECT_NE(line.find(" display=2 "), std::string::npos) << line;
        } else {
            ++slots;
            EXPECT_EQ(line.rfind(" - pq[", 0), 0u) << line;
            EXPECT_EQ(line.find("fno=-"), std::string::npos) << "a slot without a decoded frame: " << line;
        }
    }
    // One header for each miss, in order, and none for frame 2, which was delivered.
    EXPECT_EQ(headers, (std::vector<std::string>{"ffplay.GetFrameBuffer(40) >>", "ffplay.GetFrameBuffer(41) >>"}));
    EXPECT_GT(slots, 0) << "the frames held are listed";
}

// Walks one player through its whole life: the first picture, requests out of range, closing
// twice, use after closing, and opening again.
TEST(player_input_test, lifecycle_edges) {
    const std::string path = qx_test::private_media("w853x480.mp4");
    ffplay_ct player;
    ASSERT_EQ(player.Open(path.c_str()), 0);
    const qx_bitmap_st info = player.GetPictureInfo();
    EXPECT_EQ(info.width, 853);
    EXPECT_EQ(info.bytePerLine, 2560) << "rows of 3 x 853 bytes rounded up to an even count";
    EXPECT_EQ(info.bitPerPixel, 24);
    // Frame 0 is there at once, with no report of a miss.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_NE(player.GetFrameBuffer(-1), nullptr);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
    // `info` was taken before GetFrameBuffer(-1), and its pixels must still be those of frame 0
    // after that call.
    EXPECT_EQ(qx_test::media::read_frame_number(info.data, info.width, info.height, info.bytePerLine), 0);
    EXPECT_FALSE(fs::exists(path + ".log"));
    // Requests outside the file are clamped to it.
    player.SetPosition(10000);
    // -1 asks for no particular frame and lets the player deliver the pending position. The bound
    // of 30 calls ends the loop if the last frame, 59, never arrives.
    for (int i = 0; i < 30 && player.display() != 59; ++i) player.GetFrameBuffer(-1);
    EXPECT_EQ(player.display(), 59);
    // fetch_frame compares display() with the number asked for, and no picture on display has the
    // number -5.
    EXPECT_EQ(fetch_frame(player, -5), -2) << "a negative number is no request";
    // A request right before Close, so that closing may meet work in progress; the second Close
    // finds the player already closed.
    player.GetFrameBuffer(0);
    player.Close();
    player.Close();
    const qx_bitmap_st closed = player.GetPictureInfo();
    EXPECT_EQ(closed.data, nullptr);
    EXPECT_EQ(closed.width, 0);
    EXPECT_EQ(player.display(), -1);
    // Reopening the same object works.
    ASSERT_EQ(player.Open(path.c_str()), 0);
    EXPECT_EQ(fetch_frame(player, 30), 30);
}

// Opens links whose names look like options or contain quotes. A player that read such a name as
// part of a command line would fail to open the file.
TEST(player_input_test, no_character_of_a_file_name_becomes_an_option) {
    const std::string dir = qx_test::make_temp_dir("names");
    // Absolute, because the links lie in another folder and the working directory changes below.
    const std::string cached = fs::absolute(qx_test::media::make("gop12_bframes.mp4")).string();
    for (const char* name : {"-codec:v", "-f", "\" -i x.mp4 \"", "-", "--"}) {
        SCOPED_TRACE(name);
        const std::string link = dir + "/" + name;
        fs::create_symlink(cached, link);
        const fs::path here = fs::current_path();
        // A full path would start with the folder and hide the leading dash, so the test has to
        // move into the folder to pass the bare name.
        fs::current_path(dir);  // the bare name, as given
        ffplay_ct player;
        const int opened = player.Open(name);
        // Goes back before the assertion: ASSERT_EQ returns from the test on failure and would
        // leave later tests in the wrong directory.
        fs::current_path(here);
        ASSERT_EQ(opened, 0);
        EXPECT_EQ(fetch_frame(player, 17), 17);
    }
}

// No result is checked after SetPosition in the rounds; the test is that closing returns without a
// crash or a hang.
TEST(player_input_test, close_and_destroy_while_the_threads_are_busy) {
    const std::string path = qx_test::private_media("gop250.mp4");
    for (int round = 0; round < 4; ++round) {
        ffplay_ct player;
        ASSERT_EQ(player.Open(path.c_str()), 0);
        // The targets are 400, 350, 300 and 250, so each round interrupts the player at another
        // point.
        player.SetPosition(400 - 50 * round);  // decoding forward, indexing or seeking
        if (round % 2) player.Close();
        // else: the destructor closes
    }
    // Held by pointer so that it can be destroyed while `one` lives on.
    auto two = std::make_unique<ffplay_ct>();
    ffplay_ct one;
    ASSERT_EQ(one.Open(path.c_str()), 0);
    ASSERT_EQ(two->Open(path.c_str()), 0) << "two players on one file";
    two->SetPosition(300);
    // Destroyed with its seek perhaps still under way; the other player must go on delivering
    // exact frames.
    two.reset();
    EXPECT_EQ(fetch_frame(one, 260), 260);
}

}  // namespace

namespace {

// Starts the player through main with -bytes 0, which in ffplay turns off seeking by byte
// position, so the frames must be found by timestamps that wrap.
TEST(player_input_test, a_ts_whose_pts_wrap_is_read_by_time_as_well) {
    const std::string path = qx_test::private_media("ts_pts_wrap.ts");
    const std::vector<int>& ref = qx_test::reference_codes("ts_pts_wrap.ts");
    for (int round = 0; round < 2; ++round) {  // building the index, then from the ".idx"
        SCOPED_TRACE(round);
        ffplay_ct player;
        std::string args[] = {"ffplay_ct", "-bytes", "0", "-i", "--", path};
        // argv needs writable strings, hence the std::string array, which lives as long as the
        // round. The closing nullptr is not counted in the 6.
        char* argv[] = {args[0].data(), args[1].data(), args[2].data(), args[3].data(), args[4].data(), args[5].data(),
                        nullptr};
        ASSERT_EQ(player.main(6, argv), 0);
        expect_frames_match(player, ref, 31 + round);
        EXPECT_EQ(qx_test::wait_for_index(player), -static_cast<int>(ref.size()));
    }
}

}  // namespace

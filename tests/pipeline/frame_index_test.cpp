// The frame index and its ".idx" file: round trips, the refinement of frame-number estimates, and
// files that must be refused.
#include "frame_index.h"

#include <gtest/gtest.h>

#include <qx_test/test_env.h>

#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

// The lowest 64-bit value marks a frame without pts, as AV_NOPTS_VALUE does in FFmpeg.
constexpr int64_t kNoPts = INT64_MIN;

// Key frames every 12 frames; pts 3000 apart (90 kHz at 30 fps) from a large start; positions that
// go down and up as B-frames do in presentation order.
void fill_gop12(qx_frmVtr_ct& index, int frames, int64_t startPts = 324000000) {
    // A failed assertion in a helper returns from the helper alone, so the calling test would go
    // on with an index that is not filled.
    ASSERT_EQ(index.resize(frames), 0);
    int64_t seekKey = 0;
    for (int i = 0; i < frames; ++i) {
        const bool key = i % 12 == 0;
        const int64_t pts = startPts + 3000 * i;
        // Converts 90 kHz ticks to microseconds: the default start 324000000 becomes 3600000000,
        // one hour. It changes at key frames alone, so the 11 frames after one carry that key
        // frame's value.
        if (key) seekKey = pts * 100 / 9;
        // Every third frame lies 700 bytes earlier than the even spacing: the positions start
        // 1000, 800, 2000, 2500, so the steps take both signs.
        index.record(i, key, 1000 + 500 * i + (i % 3 == 1 ? -700 : 0), pts, seekKey);
    }
}

std::vector<char> read_file(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const std::string& p, const std::vector<char>& b) {
    std::ofstream(p, std::ios::binary | std::ios::trunc).write(b.data(), static_cast<std::streamsize>(b.size()));
}

// A new index as the video thread starts it: sized, with entry 0 of its own decode recorded.
void start_like(qx_frmVtr_ct& fresh, qx_frmVtr_ct& from, int capacity) {
    // load() refuses an index whose entry 0 is not recorded, so this must come before it. A key of
    // 1 is a key frame, 0 another frame and -1 an entry not recorded.
    ASSERT_EQ(fresh.resize(capacity), 0);
    qx_frmEntry_st e0;
    ASSERT_TRUE(from.entry(0, &e0));
    fresh.record(0, e0.key == 1, e0.pos, e0.pts, e0.seekKey);
}

TEST(frame_index_test, save_and_load_round_trip_every_entry) {
    const std::string path = qx_test::make_temp_dir("idx") + "/clip.mp4.idx";
    qx_frmVtr_ct index;
    fill_gop12(index, 300);
    qx_frmEntry_st before;
    ASSERT_TRUE(index.entry(150, &before));
    // The file stores steps between frames, so a frame without pts in the middle also tests that
    // the frames after it get their pts back.
    index.record(150, false, 77, kNoPts, before.seekKey);  // a frame without pts
    qx_frmEntry_st twin;
    ASSERT_TRUE(index.entry(200, &twin));
    // An equal pts is a step of 0, which has to stay distinct from a missing pts.
    index.record(201, false, twin.pos + 9, twin.pts, twin.seekKey);  // the same pts as the frame before
    // save() returns the number of the last frame written, not a count: 300 frames give 299, in a
    // 16-byte header and 16 bytes a frame.
    ASSERT_EQ(index.save(path), 299);
    EXPECT_EQ(read_file(path).size(), 16u + 16u * 300);

    qx_frmVtr_ct back;
    start_like(back, index, 300);
    // The second argument bounds the capacity a file may claim.
    ASSERT_EQ(back.load(path, 1000), 299);
    EXPECT_EQ(back.last(), 299);
    EXPECT_EQ(back.interval(), 12);
    for (int i = 0; i < 300; ++i) {
        qx_frmEntry_st a, b;
        ASSERT_TRUE(index.entry(i, &a));
        ASSERT_TRUE(back.entry(i, &b));
        EXPECT_EQ(b.key, a.key) << i;
        EXPECT_EQ(b.pos, a.pos) << i;
        EXPECT_EQ(b.pts, a.pts) << i;
        EXPECT_EQ(b.seekKey, a.seekKey) << i;
    }
}

TEST(frame_index_test, files_of_the_first_signature_read_a_step_of_0_as_no_pts) {
    // Such files were written with a step of 0 for a frame without pts.
    const std::string path = qx_test::make_temp_dir("idx") + "/old.idx";
    qx_frmVtr_ct index;
    fill_gop12(index, 40);
    qx_frmEntry_st e20;
    ASSERT_TRUE(index.entry(20, &e20));
    index.record(20, false, e20.pos, kNoPts, e20.seekKey);
    ASSERT_EQ(index.save(path), 39);
    std::vector<char> b = read_file(path);
    // The signature takes bytes 8 to 15 of the header, after the capacity and the last frame
    // number.
    std::memcpy(&b[8], "QX160607", 8);
    // Record 20 starts at 16 + 16 * 20 = 336 and its pts step lies 8 bytes in, so the four bytes
    // from 344 on turn the no-pts mark into the 0 of the earlier form.
    std::memset(&b[16 + 16 * 20 + 8], 0, 4);
    write_file(path, b);

    qx_frmVtr_ct back;
    start_like(back, index, 40);
    ASSERT_EQ(back.load(path, 1000), 39);
    // The neighbours are read too, because a wrong pts at frame 20 would carry into the steps
    // after it.
    for (int i : {19, 20, 21, 39}) {
        qx_frmEntry_st a, c;
        ASSERT_TRUE(index.entry(i, &a));
        ASSERT_TRUE(back.entry(i, &c));
        EXPECT_EQ(c.pts, a.pts) << i;
    }
}

TEST(frame_index_test, a_step_no_record_can_hold_ends_the_file_before_that_frame) {
    struct row {
        const char* what;
        int64_t posStep, ptsStep, seekKeyStep;  // of entry 20 from entry 19
    };
    // A step is stored in 32 bits. -2^31 would fit but is the mark for no pts, so a real step of
    // that size cannot be written either. The other rows are out of range.
    const row rows[] = {
        {"pts back by exactly 2^31, the no-pts step", 500, -(int64_t{1} << 31), 0},
        {"pts forward by 2^31", 500, int64_t{1} << 31, 0},
        {"pts forward by 2^32", 500, int64_t{1} << 32, 0},
        {"position back by more than 2^31", -(int64_t{1} << 31) - 1, 3000, 0},
        {"seek key forward by 2^32", 500, 3000, int64_t{1} << 32},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        const std::string path = qx_test::make_temp_dir("idx") + "/jump.idx";
        qx_frmVtr_ct index;
        fill_gop12(index, 20);
        // Growing keeps the 20 entries already recorded, so entry 19 is the base for the irregular
        // step.
        ASSERT_EQ(index.resize(40), 0);
        qx_frmEntry_st e;
        ASSERT_TRUE(index.entry(19, &e));
        for (int i = 20; i < 40; ++i) {
            // The new values are computed from the old e before it is overwritten. Just the step
            // into frame 20 is irregular, and the later ones are ordinary, so the file must end
            // because of that single step.
            e = {0, e.pos + (i == 20 ? r.posStep : 500), e.pts + (i == 20 ? r.ptsStep : 3000),
                 e.seekKey + (i == 20 ? r.seekKeyStep : 0)};
            index.record(i, false, e.pos, e.pts, e.seekKey);
        }
        // Frames up to 39 are recorded, but the file stops at 19, and its size shows that no
        // partial record follows.
        EXPECT_EQ(index.save(path), 19);
        EXPECT_EQ(read_file(path).size(), 16u + 16u * 20);
        qx_frmVtr_ct back;
        start_like(back, index, 40);
        EXPECT_EQ(back.load(path, 1000), 19) << "frame 20 on are decoded again, never misread";
    }
}

TEST(frame_index_test, save_never_writes_through_a_planted_link) {
    namespace fs = std::filesystem;
    const std::string dir = qx_test::make_temp_dir("idx");
    const std::string victim = dir + "/victim";
    write_file(victim, {'k', 'e', 'e', 'p'});
    const std::string path = dir + "/clip.mp4.idx";
    // Links at the index's own name and at every temporary name a predictable scheme would use.
    fs::create_symlink(victim, path);
    for (int k = 0; k < 8; ++k) {
        // Renaming a symbolic link moves the link and not its target, so each round plants one
        // link under a name made of the process id and a counter.
        fs::create_symlink(victim, path + ".tmp");
        fs::rename(path + ".tmp", path + ".tmp" + std::to_string(::getpid()) + "_" + std::to_string(k));
    }
    qx_frmVtr_ct index;
    fill_gop12(index, 30);
    // The first round meets the link at the index's name, the later ones the regular file the
    // first has put there.
    for (int round = 0; round < 3; ++round) ASSERT_EQ(index.save(path), 29);
    EXPECT_EQ(read_file(victim), (std::vector<char>{'k', 'e', 'e', 'p'}));
    EXPECT_FALSE(fs::is_symlink(path));
    EXPECT_EQ(read_file(path).size(), 16u + 16u * 30);
    int left = 0;
    // symlink_status looks at the entry itself and not at its target, so the planted links are
    // left out and the victim and the index remain.
    for (const auto& entry : fs::directory_iterator(dir)) left += fs::is_symlink(entry.symlink_status()) ? 0 : 1;
    EXPECT_EQ(left, 2) << "no temporary stays behind";
}

TEST(frame_index_test, empty_index_writes_only_the_header) {
    const std::string path = qx_test::make_temp_dir("idx") + "/empty.idx";
    qx_frmVtr_ct index;
    ASSERT_EQ(index.resize(10), 0);
    // resize() reserves entries without recording any, so the last frame is -1 and no records
    // follow the header.
    EXPECT_EQ(index.save(path), -1);
    const std::vector<char> b = read_file(path);
    ASSERT_EQ(b.size(), 16u);
    EXPECT_EQ(std::string(b.data() + 8, 8), "QX261225");
}

TEST(frame_index_test, refine_finds_the_frame_of_a_pts) {
    qx_frmVtr_ct index;
    fill_gop12(index, 100);
    const int64_t p0 = 324000000;
    // The expected value is the last frame whose pts is not above the one asked for: 1500 ticks
    // past frame 7 is still 7. Past the recorded frames the answer is one beyond the last, 100,
    // and before the first it is 0. The estimate just sets where the search starts.
    struct row { int estimate; int64_t pts; int expected; const char* what; };
    const row rows[] = {
        {10, p0 + 3000 * 12, 12, "estimate below, exact pts"},
        {10, p0 + 3000 * 7 + 1500, 7, "pts between entries 7 and 8"},
        {60, p0 + 3000 * 20, 20, "estimate far above"},
        {500, p0 + 3000 * 40, 40, "estimate beyond the index overshoots (variable rate)"},
        {99, p0 + 3000 * 99 + 3000, 100, "pts beyond the recorded run"},
        {5, p0 - 3000, 0, "pts before the first frame"},
        {-1, p0, 0, "negative estimate"},
    };
    for (const row& r : rows) EXPECT_EQ(index.refine(r.estimate, r.pts, 0), r.expected) << r.what;
}

TEST(frame_index_test, last_key_at_or_before_walks_down_to_a_key_frame) {
    qx_frmVtr_ct index;
    fill_gop12(index, 50);
    // Key frames are 0, 12, 24, 36 and 48: 35 goes down to 24, and 36 is a key frame itself.
    EXPECT_EQ(index.last_key_at_or_before(35), 24);
    EXPECT_EQ(index.last_key_at_or_before(36), 36);
    EXPECT_EQ(index.last_key_at_or_before(1000), 48);  // beyond the run: from the last entry
}

TEST(frame_index_test, load_continues_only_past_what_is_recorded) {
    const std::string path = qx_test::make_temp_dir("idx") + "/part.idx";
    qx_frmVtr_ct index;
    fill_gop12(index, 120);
    ASSERT_EQ(index.save(path), 119);
    qx_frmVtr_ct nothing;
    ASSERT_EQ(nothing.resize(120), 0);
    // -2 means that the file cannot be used here, although nothing in it is wrong.
    EXPECT_EQ(nothing.load(path, 1000), -2) << "entry 0 must come from the decoder";
    qx_frmVtr_ct other;
    // With room for 80 frames and one recorded, the load has to grow the index to take the file's
    // 120.
    start_like(other, index, 80);
    EXPECT_EQ(other.load(path, 1000), 119);
    EXPECT_EQ(other.capacity(), 120) << "the file's capacity wins";
}

TEST(frame_index_test, refuses_files_that_do_not_fit_themselves) {
    const std::string dir = qx_test::make_temp_dir("idx");
    qx_frmVtr_ct index;
    fill_gop12(index, 60);
    ASSERT_EQ(index.save(dir + "/good.idx"), 59);
    const std::vector<char> good = read_file(dir + "/good.idx");

    // Applies one edit to a fresh copy of the valid file and loads it into a new index, so no case
    // depends on the one before.
    auto with = [&](auto edit) {
        std::vector<char> b = good;
        edit(b);
        write_file(dir + "/bad.idx", b);
        qx_frmVtr_ct fresh;
        start_like(fresh, index, 60);
        return fresh.load(dir + "/bad.idx", 1000);
    };
    // Writes the four bytes from the lowest up, the order of the header's numbers: capacity at 0
    // and last frame at 4.
    auto put32 = [](std::vector<char>& b, size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>(v >> (8 * i));
    };
    // Five bytes less leave the last record incomplete, so the length no longer fits the frame
    // count in the header.
    EXPECT_EQ(with([](std::vector<char>& b) { b.resize(b.size() - 5); }), -3) << "truncated";
    EXPECT_EQ(with([](std::vector<char>& b) { b.resize(10); }), -3) << "shorter than its header";
    EXPECT_EQ(with([&](std::vector<char>& b) { put32(b, 0, 0x7FFFFFFF); }), -3) << "huge capacity";
    EXPECT_EQ(with([&](std::vector<char>& b) { put32(b, 0, 5000); }), -3) << "capacity above the bound";
    EXPECT_EQ(with([&](std::vector<char>& b) { put32(b, 4, 0x7FFFFFF0); }), -3) << "huge last";
    // Read as a signed number this is -16, which must not pass a check against the upper limit
    // alone.
    EXPECT_EQ(with([&](std::vector<char>& b) { put32(b, 4, 0xFFFFFFF0); }), -3) << "negative last";
    // Byte 2 of record 5, at 98, holds the key flag, for which 7 is not a possible value.
    EXPECT_EQ(with([](std::vector<char>& b) { b[16 + 16 * 5 + 2] = 7; }), -3) << "impossible key flag";
    // The signature is judged apart from the contents: -1 for one that is no index signature,
    // which includes a sign where a digit belongs, -2 for a known form that is too old, and a
    // normal load for the first supported one and for later ones.
    EXPECT_EQ(with([](std::vector<char>& b) { b[8] = 'Z'; }), -1) << "foreign signature";
    EXPECT_EQ(with([](std::vector<char>& b) { b[10] = '-'; }), -1) << "foreign signature";
    EXPECT_EQ(with([](std::vector<char>& b) { std::memcpy(&b[8], "QX150101", 8); }), -2) << "older signature";
    EXPECT_EQ(with([](std::vector<char>& b) { std::memcpy(&b[8], "QX160607", 8); }), 59) << "first signature";
    EXPECT_EQ(with([](std::vector<char>& b) { b[11] = '9'; }), 59) << "later signature";
    // The unedited file loads, so the refusals above come from the edits. A missing file gives -1,
    // like a foreign one.
    EXPECT_EQ(with([](std::vector<char>&) {}), 59);

    qx_frmVtr_ct fresh;
    EXPECT_EQ(fresh.load(dir + "/missing.idx", 1000), -1);
}

TEST(frame_index_test, resize_refuses_impossible_sizes_and_cuts_last) {
    qx_frmVtr_ct index;
    EXPECT_EQ(index.resize(-1), -22);
    EXPECT_EQ(index.resize(qx_frmVtr_ct::kMaxFrames + 1), -22);
    fill_gop12(index, 40);
    // Cutting to 20 drops frames 20 to 39, and the last recorded frame becomes 19.
    ASSERT_EQ(index.resize(20), 0);
    EXPECT_EQ(index.last(), 19);
    // Growing again does not bring the dropped frames back. Entry 25 exists once more and can be
    // read, but its key of -1 says that it is not recorded.
    ASSERT_EQ(index.resize(30), 0);
    EXPECT_EQ(index.last(), 19);
    qx_frmEntry_st e;
    ASSERT_TRUE(index.entry(25, &e));
    EXPECT_EQ(e.key, -1);
}

}  // namespace

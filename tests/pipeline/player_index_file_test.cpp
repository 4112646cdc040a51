// The ".idx" file as an attacker would write it, beside catalogue files: every crafted index gives
// exact frames and the true count, within bounded time, and is replaced by the true index.
#include "player_fixture.h"
#include "reference_decode.h"

#include <qx_test/media.h>
#include <qx_test/test_env.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>

namespace {

using qx_test::read_file;
using qx_test::write_file;

// The entries of an ".idx" file as absolute values (entry 0's are the low 32 bits, as stored).
struct idx_rows_st {
    // The frame count the header claims. An index with fewer rows than this is a partial one.
    int32_t capacity = 0;
    std::vector<int32_t> key;
    // Parallel to `key`: element i of each vector belongs to entry i, so they have to grow
    // together.
    std::vector<int64_t> pos, pts, seekKey;  // pts INT64_MIN: none
};

// As a signed step this is INT32_MIN, set aside to mark an entry without a pts.
constexpr uint32_t kNoPtsStep = 0x80000000u;

// Little-endian whatever the host. The cast to unsigned char stops a byte such as 0xFF from being
// sign-extended over the higher bits.
uint32_t get32(const std::vector<char>& b, size_t at) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= uint32_t(static_cast<unsigned char>(b[at + i])) << (8 * i);
    return v;
}

void put32(std::vector<char>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>(v >> (8 * i));
}

// Undoes the delta coding. A header of 16 bytes holds the capacity at 0, the last entry's number
// at 4 and a tag at 8; then come entries of 16 bytes, so entry 3 starts at byte 64. `b` must hold
// all the entries its header announces.
idx_rows_st parse(const std::vector<char>& b) {
    idx_rows_st r;
    r.capacity = static_cast<int32_t>(get32(b, 0));
    const int last = static_cast<int32_t>(get32(b, 4));
    int64_t pos = 0, pts = 0, key = 0;
    for (int i = 0; i <= last; ++i) {
        const size_t at = 16 + 16 * static_cast<size_t>(i);
        // The upper half of the first word, sign-extended; the lower half repeats the entry's
        // number and is not kept.
        r.key.push_back(static_cast<int16_t>(get32(b, at) >> 16));
        pos += static_cast<int32_t>(get32(b, at + 4));
        const uint32_t ptsStep = get32(b, at + 8);
        // An entry without a pts leaves the running value alone, so the next step counts from the
        // last known one: 100, none, 250 is stored as 100, the marker, 150.
        if (ptsStep != kNoPtsStep) pts += static_cast<int32_t>(ptsStep);
        key += static_cast<int32_t>(get32(b, at + 12));
        r.pos.push_back(pos);
        r.pts.push_back(ptsStep == kNoPtsStep ? INT64_MIN : pts);
        r.seekKey.push_back(key);
    }
    return r;
}

// The inverse of parse, so that a test can change absolute rows and still write a well-formed
// file.
std::vector<char> encode(const idx_rows_st& r) {
    const int last = static_cast<int>(r.key.size()) - 1;
    std::vector<char> b(16 + 16 * r.key.size());
    put32(b, 0, static_cast<uint32_t>(r.capacity));
    // The number of the last entry, not how many there are: 300 rows store 299.
    put32(b, 4, static_cast<uint32_t>(last));
    // Exactly eight bytes, filling the header up to 16 without the terminating null.
    std::memcpy(&b[8], "QX261225", 8);
    int64_t pos = 0, pts = 0, key = 0;
    for (int i = 0; i <= last; ++i) {
        const size_t at = 16 + 16 * static_cast<size_t>(i);
        // The number is kept modulo 65536, so entry 65537 stores 1. Masking the key before the
        // shift keeps its low 16 bits, and -1 comes back as -1 through the int16_t in parse.
        put32(b, at, static_cast<uint32_t>(i & 0xFFFF) | static_cast<uint32_t>(r.key[i] & 0xFFFF) << 16);
        put32(b, at + 4, static_cast<uint32_t>(r.pos[i] - pos));
        put32(b, at + 8, r.pts[i] == INT64_MIN ? kNoPtsStep : static_cast<uint32_t>(r.pts[i] - pts));
        put32(b, at + 12, static_cast<uint32_t>(r.seekKey[i] - key));
        pos = r.pos[i];
        // Has to mirror the rule in parse: a missing pts does not become the base of the next
        // step.
        if (r.pts[i] != INT64_MIN) pts = r.pts[i];
        key = r.seekKey[i];
    }
    return b;
}

// Keeps entries [from, from + n) of `r` as entries 1.. (entry 0 stays): a shifted copy when from > 1.
idx_rows_st shifted(const idx_rows_st& r, int from, int n, int capacity) {
    // With from = 3, entry 1 holds the row of frame 3, so each entry after 0 is two frames off.
    // Fewer than `n` rows are taken when `r` ends first.
    idx_rows_st out;
    out.capacity = capacity;
    auto take = [&](int i) {
        out.key.push_back(r.key[i]);
        out.pos.push_back(r.pos[i]);
        out.pts.push_back(r.pts[i]);
        out.seekKey.push_back(r.seekKey[i]);
    };
    take(0);
    for (int i = from; i < from + n && i < static_cast<int>(r.key.size()); ++i) take(i);
    return out;
}

// One case: the catalogue file it is for and the function that turns its true index into the
// crafted one.
struct crafted_st {
    const char* what;
    const char* media;
    // Makes the crafted index from the true one (as rows) and the media's path.
    std::vector<char> (*make)(const idx_rows_st& good, const std::string& media);
};

const crafted_st kCrafted[] = {
    // Reaching past the frames checked while probing the key-frame structure.
    {"partial, shifted by two frames", "gop250.mp4",
     [](const idx_rows_st& g, const std::string&) { return encode(shifted(g, 3, 400, g.capacity)); }},
    // Frames of a variable rate cannot be numbered from their time.
    {"partial, for another count", "vfr_h264.mp4",
     [](const idx_rows_st& g, const std::string&) { return encode(shifted(g, 1, 100, g.capacity / 2)); }},
    {"complete, half the frames", "gop12_bframes.mp4",
     [](const idx_rows_st& g, const std::string&) {
         // Entry 0 and half - 1 more rows make exactly `half`, the capacity claimed, so nothing in
         // the index looks unfinished: 300 frames become 150 of 150.
         const int half = g.capacity / 2;
         return encode(shifted(g, 1, half - 1, half));
     }},
    {"complete, twice the frames (positions inside the file)", "gop12_bframes.mp4",
     [](const idx_rows_st& g, const std::string&) {
         idx_rows_st r = g;
         const int n = static_cast<int>(g.key.size());
         // The last interval between two frames. The appended rows continue with it, at last +
         // step, last + 2 step and so on, so the invented times stay evenly spaced.
         const int64_t step = g.pts[n - 1] - g.pts[n - 2];
         for (int i = 0; i < n; ++i) {
             r.key.push_back(g.key[i]);
             r.pos.push_back(g.pos[i]);
             r.pts.push_back(g.pts[n - 1] + step * (i + 1));
             // Repeats the spacing of the true seek keys from 40000 above the last one, so the
             // second half follows on from the first.
             r.seekKey.push_back(g.seekKey[n - 1] + (g.seekKey[i] - g.seekKey[0]) + 40000);
         }
         r.capacity = 2 * n;
         return encode(r);
     }},
    {"entries without pts or position", "gop12_bframes.mp4",
     [](const idx_rows_st& g, const std::string&) {
         idx_rows_st r = g;
         // Starts at 1: entry 0 keeps its true values.
         for (size_t i = 1; i < r.key.size(); ++i) {
             r.pts[i] = INT64_MIN;
             r.pos[i] = -1;
         }
         return encode(r);
     }},
};

// Builds the true index, swaps in the crafted one, then opens the file again and checks frames,
// count, time and the index left behind.
TEST(player_index_file_test, crafted_indexes_give_exact_frames_and_the_true_count) {
    unsigned seed = 500;
    for (const crafted_st& c : kCrafted) {
        SCOPED_TRACE(c.what);
        const std::string path = qx_test::private_media(c.media);
        const std::vector<int>& ref = qx_test::reference_codes(c.media);
        const int count = qx_test::build_index(path);
        // Shows that the index was right before it is altered; otherwise a later mismatch could
        // not be put down to the crafted rows.
        ASSERT_EQ(count, static_cast<int>(ref.size()));
        const std::vector<char> good = read_file(path + ".idx");
        write_file(path + ".idx", c.make(parse(good), path));

        const auto start = std::chrono::steady_clock::now();
        ffplay_ct player;
        ASSERT_EQ(player.Open(path.c_str()), 0);
        // Frames are asked for before the wait, because they have to be right even while the index
        // is still being worked on.
        qx_test::expect_frames_match(player, ref, ++seed);
        EXPECT_EQ(qx_test::wait_for_index(player), -count);
        EXPECT_EQ(player.FrameCount(), count);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
        player.Close();
        // Read only after Close, when the player is done with the file.
        EXPECT_EQ(parse(read_file(path + ".idx")).key.size(), ref.size()) << "the true index is written back";
        if (HasFailure()) return;
    }
}

TEST(player_index_file_test, a_stale_index_of_a_file_cut_shorter_is_rebuilt) {
    const std::string dir = qx_test::make_temp_dir("stale");
    const std::string path = dir + "/clip.ts";
    std::vector<char> whole = read_file(qx_test::media::make("ts_open_gop_start_1h.ts"));
    // A real copy and not a link: the file is overwritten below, and writing through a link would
    // cut the cached original.
    write_file(path, whole);
    const int fullCount = qx_test::build_index(path);
    // Rounds down to whole TS packets of 188 bytes: 1,000,000 bytes give 800,000, then 4,255
    // packets or 799,940 bytes.
    whole.resize(whole.size() * 8 / 10 / 188 * 188);  // whole packets: a clean cut
    write_file(path, whole);
    // Decoded from the cut file itself, since reference_codes would give the codes of the whole
    // one.
    const std::vector<int> ref = qx_test::reference_frame_codes(path);
    // Without fewer frames the old index would still fit and the test would show nothing.
    ASSERT_LT(static_cast<int>(ref.size()), fullCount);

    ffplay_ct player;
    ASSERT_EQ(player.Open(path.c_str()), 0);
    qx_test::expect_frames_match(player, ref, 77);
    EXPECT_EQ(qx_test::wait_for_index(player), -static_cast<int>(ref.size()));
}

TEST(player_index_file_test, a_partial_index_the_library_wrote_itself_is_finished_right) {
    // The container understates its count, and the player closes while indexing.
    const std::string path = qx_test::private_media("understated_count.avi");
    // The first player goes out of scope without a wait for its index, so the rounds below start
    // from whatever it left on disk.
    const std::vector<int>& ref = qx_test::reference_codes("understated_count.avi");
    {
        ffplay_ct player;
        ASSERT_EQ(player.Open(path.c_str()), 0);
        EXPECT_EQ(qx_test::fetch_frame(player, 60), ref[60]);
    }
    // Round 0 takes up the interrupted index, round 1 the one that round 0 left.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ffplay_ct player;
        ASSERT_EQ(player.Open(path.c_str()), 0);
        qx_test::expect_frames_match(player, ref, 90 + round);
        EXPECT_EQ(qx_test::wait_for_index(player), -static_cast<int>(ref.size()));
    }
}

}  // namespace

// The frame table from packets: its ordering and verdict on hand-made packet lists, and on every
// catalogue file against a decode of the whole file with the player's own numbering rules (frames
// in output order, each with its key flag, packet position and best-effort time stamp).
#include "catalogue_param.h"
#include "packet_index.h"
#include "packet_verdicts.h"
#include "reference_decode.h"
#include "shown_frames.h"

#include <qx_test/media.h>

#include <gtest/gtest.h>


namespace {

constexpr int kKey = AV_PKT_FLAG_KEY;

// --- ordering and verdict on packet lists -------------------------------------------------------

struct order_case_st {
    const char* name;
    std::vector<packet_fact_st> packets;  // demux order
    const char* distrust;                 // expected verdict (a part of it); empty: trusted
    std::vector<int64_t> shownPts;        // trusted: pts in presentation order
};

// Feeds hand-made packets to order_packets and checks either the reason for distrust or the sorted
// time stamps. In the first case the demux order 0, 3, 1, 2, 4 must come out as 0, 1, 2, 3, 4.
TEST(packet_order, presentation_order_and_verdict) {
    const AVRational tb{1, 25};
    // A packet reads as file position, pts and flags, with an optional fourth value that is false
    // when its frame is not shown. In the reference-only case pts 3 occurs twice, at positions 10
    // and 40. The hidden packet drops out, so this is not the "one presentation time" conflict and
    // four frames remain.
    const order_case_st cases[] = {
        {"B-frames reordered", {{0, 0, kKey}, {10, 3, 0}, {20, 1, 0}, {30, 2, 0}, {40, 4, kKey}}, "", {0, 1, 2, 3, 4}},
        {"no pts", {{0, 0, kKey}, {10, AV_NOPTS_VALUE, 0}}, "without a presentation time", {}},
        {"equal pts", {{0, 0, kKey}, {10, 1, 0}, {20, 1, 0}}, "one presentation time", {}},
        {"starts on a non-key frame", {{0, 0, 0}, {10, 1, kKey}}, "does not start with a key frame", {}},
        {"leading frames of an open GOP at the start",
         {{0, 2, kKey}, {10, 0, 0}, {20, 1, 0}},
         "shown before the first key frame",
         {}},
        {"a discarded packet", {{0, 0, kKey}, {10, 1, AV_PKT_FLAG_DISCARD}}, "drops", {}},
        {"a corrupt packet", {{0, 0, kKey}, {10, 1, AV_PKT_FLAG_CORRUPT}}, "drops", {}},
        {"a frame kept for reference only (not shown)",
         {{0, 0, kKey}, {10, 3, 0, false}, {20, 1, 0}, {30, 2, 0}, {40, 3, 0}},
         "",
         {0, 1, 2, 3}},
        {"nothing", {}, "no video packets", {}},
    };
    for (const order_case_st& c : cases) {
        SCOPED_TRACE(c.name);
        const packet_table_st t = order_packets(c.packets, tb);
        // A distrusted list must also give no frames, so a caller cannot pick up a partly built
        // table. The reason is matched by a part of its text, which leaves the rest of the wording
        // free.
        if (*c.distrust) {
            EXPECT_NE(t.distrust.find(c.distrust), std::string::npos) << t.distrust;
            EXPECT_TRUE(t.frames.empty());
            continue;
        }
        ASSERT_EQ(t.distrust, "");
        // The sizes must agree before the loop indexes both lists. A failed ASSERT leaves the
        // whole test, so the cases after it do not run.
        ASSERT_EQ(t.frames.size(), c.shownPts.size());
        for (size_t i = 0; i < t.frames.size(); ++i) EXPECT_EQ(t.frames[i].pts, c.shownPts[i]) << "frame " << i;
    }
}

TEST(packet_order, each_frame_is_sought_through_its_last_key_frame) {
    // Key frames at pts 0 and 4 (1/25 s): 0 and 160000 us.
    const packet_table_st t = order_packets(
        {{0, 0, kKey}, {10, 2, 0}, {20, 1, 0}, {30, 3, 0}, {40, 4, kKey}, {50, 5, 0}}, {1, 25});
    ASSERT_EQ(t.distrust, "");
    // These are microseconds, while pts stays in time base units: pts 4 at 1/25 s is 4 * 40000 =
    // 160000. The frame at pts 5 is not a key frame and takes the same value from the key frame
    // before it.
    const int64_t seekKeys[] = {0, 0, 0, 0, 160000, 160000};
    // Listed in presentation order, so the positions do not rise steadily: the packet with pts 1
    // lies at 20 and the one with pts 2 at 10.
    const int64_t positions[] = {0, 20, 10, 30, 40, 50};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(t.frames[i].seekKey, seekKeys[i]) << "frame " << i;
        EXPECT_EQ(t.frames[i].pos, positions[i]) << "frame " << i;
        EXPECT_EQ(t.frames[i].key, i == 0 || i == 4 ? 1 : 0) << "frame " << i;
    }
}

// --- frames a packet shows, from its headers ------------------------------------------------------

TEST(shown_frames, vp8_and_vp9_headers) {
    struct case_st {
        const char* name;
        AVCodecID codec;
        std::vector<uint8_t> bytes;
        // The number of frames the packet puts on screen, or -1 when its headers cannot be read. 0
        // is a valid answer for a packet that just updates references.
        int shown;
    };
    // For a superframe the counts of its parts are added: hidden then shown gives 1, two shown
    // give 2. Sizes in its index that reach past the data make the whole packet -1, not a partial
    // count.
    const case_st cases[] = {
        {"VP8 shown", AV_CODEC_ID_VP8, {0x10, 0x00, 0x00}, 1},
        {"VP8 alternate reference", AV_CODEC_ID_VP8, {0x00, 0x00, 0x00}, 0},
        {"VP8 shorter than its frame tag", AV_CODEC_ID_VP8, {0x10}, -1},
        {"VP9 shown", AV_CODEC_ID_VP9, {0x82, 0x00}, 1},
        {"VP9 hidden", AV_CODEC_ID_VP9, {0x80, 0x00}, 0},
        {"VP9 shows an existing frame", AV_CODEC_ID_VP9, {0x88}, 1},
        {"VP9 profile 3 shown", AV_CODEC_ID_VP9, {0xB1, 0x00}, 1},
        {"VP9 profile 3 with its reserved bit set", AV_CODEC_ID_VP9, {0xB8}, -1},
        {"VP9 without its frame marker", AV_CODEC_ID_VP9, {0x02}, -1},
        {"VP9 superframe: hidden, then shown", AV_CODEC_ID_VP9, {0x80, 0x00, 0x82, 0x00, 0x00, 0xC1, 2, 3, 0xC1}, 1},
        {"VP9 superframe: two shown", AV_CODEC_ID_VP9, {0x82, 0x00, 0x82, 0x00, 0x00, 0xC1, 2, 3, 0xC1}, 2},
        {"VP9 superframe whose sizes pass its end", AV_CODEC_ID_VP9, {0x80, 0x00, 0x82, 0xC1, 2, 9, 0xC1}, -1},
        {"VP9 empty", AV_CODEC_ID_VP9, {}, -1},
        {"H.264: one frame a packet", AV_CODEC_ID_H264, {0x00}, 1},
    };
    for (const case_st& c : cases)
        EXPECT_EQ(shown_frames(c.codec, c.bytes.data(), static_cast<int>(c.bytes.size())), c.shown) << c.name;
}

// --- catalogue files against a decode -----------------------------------------------------------

struct decoded_st {
    // Describes the stream that was decoded, so the packet scan later reads the same stream of the
    // same file.
    packet_scan_source_st source;
    std::vector<qx_frmEntry_st> frames;  // output order; seekKey unused
};

// Every frame the decoder gives, with the threads the player uses.
decoded_st decode_whole_file(const std::string& path) {
    decoded_st out;
    out.source.path = path;
    // The first callback receives the stream and completes the source; the second runs for each
    // frame and appends to the list, which keeps the decoder's output order.
    qx_test::decode_every_frame(
        path, 0,
        [&](const AVStream* st) {
            out.source.streamIndex = st->index;
            out.source.codec = st->codecpar->codec_id;
            out.source.timeBase = st->time_base;
        },
        [&](const AVFrame* frame) {
            out.frames.push_back(
                {qx::ff::frame_is_key(frame) ? 1 : 0, frame->pkt_pos, frame->best_effort_timestamp, 0});
        });
    return out;
}

class packet_index_catalogue_test : public ::testing::TestWithParam<qx_test::media::recipe_st> {};

// Decodes the file, scans its packets, and holds the two results against each other. A file listed
// in distrusted_packet_files must be refused for the listed reason; any other file must be trusted
// and agree with the decode frame by frame.
TEST_P(packet_index_catalogue_test, equals_the_decode_where_trusted) {
    const std::string path = qx_test::media::make(GetParam().name);
    const decoded_st decoded = decode_whole_file(path);
    const std::atomic<int> running{0};
    const packet_table_st table = scan_packets(decoded.source, running);
    const auto expected = qx_test::distrusted_packet_files().find(GetParam().name);
    // A listed file that the scan now trusts fails here as well, because the reason cannot be
    // found in an empty verdict. The list therefore has to change together with the rules of the
    // scan.
    if (expected != qx_test::distrusted_packet_files().end()) {
        EXPECT_NE(table.distrust.find(expected->second), std::string::npos)
            << GetParam().name << " is numbered by decoding because of " << expected->second << ", but the scan says "
            << (table.distrust.empty() ? "it is trusted" : table.distrust);
        return;
    }
    // A new catalogue file that the scan refuses fails here until its reason is listed.
    ASSERT_EQ(table.distrust, "") << GetParam().name;
    ASSERT_EQ(table.frames.size(), decoded.frames.size()) << GetParam().name;
    for (size_t i = 0; i < table.frames.size(); ++i) {
        const qx_frmEntry_st& t = table.frames[i];
        const qx_frmEntry_st& d = decoded.frames[i];
        // Stops at the first difference: one missing or extra frame shifts those after it, and
        // reporting each of them would bury the cause.
        ASSERT_TRUE(t.key == d.key && t.pos == d.pos && t.pts == d.pts)
            << GetParam().name << " frame " << i << ": packets say key " << t.key << " pos " << t.pos << " pts "
            << t.pts << ", the decoder key " << d.key << " pos " << d.pos << " pts " << d.pts;
    }
}

// Adding a recipe to the catalogue is enough to have it tested, since the parameters are taken
// from there.
INSTANTIATE_TEST_SUITE_P(all, packet_index_catalogue_test, ::testing::ValuesIn(qx_test::media::catalogue()),
                         qx_test::catalogue_test_name);

}  // namespace

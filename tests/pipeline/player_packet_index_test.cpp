// The player on a cold open (no ".idx"): files whose packets number the frames take the frame table
// from them, so a first request deep into the file is sought at once, and the index completes
// without decoding the whole file; the others are numbered by decoding. Either way every frame is
// exact.
#include "catalogue_param.h"
#include "packet_verdicts.h"
#include "player_fixture.h"

#include <filesystem>

namespace {

using qx_test::fetch_frame;

// The player with a look at where its index came from.
class observed_player_ct : public ffplay_ct {
public:
    bool index_from_packets() {
        stream_state_st* is = m_is.load();
        return is && is->packetScan && is->packetScan->adopted();
    }
};

class player_packet_index_test : public ::testing::TestWithParam<qx_test::media::recipe_st> {
protected:
    void SetUp() override {
        ref = &qx_test::reference_codes(GetParam().name);
        path = qx_test::private_media(GetParam().name);
    }
    int frames() const { return static_cast<int>(ref->size()); }
    bool trusted() const { return !qx_test::distrusted_packet_files().count(GetParam().name); }

    const std::vector<int>* ref = nullptr;
    std::string path;
};

TEST_P(player_packet_index_test, a_deep_first_request_then_the_index_from_the_packets_or_the_decode) {
    if (frames() == 1) GTEST_SKIP() << "a single frame keeps no index";
    observed_player_ct player;
    ASSERT_EQ(player.Open(path.c_str()), 0);
    const int deep = frames() - 1 - frames() / 20;  // in the last tenth
    if ((*ref)[deep] != -1) {
        EXPECT_EQ(fetch_frame(player, deep), (*ref)[deep]) << "frame " << deep;
    }
    EXPECT_EQ(qx_test::wait_for_index(player), -frames());
    EXPECT_EQ(player.FrameCount(), frames());
    const bool intraOnly = GetParam().name == "mjpeg.avi";  // keeps no index at all
    if (!intraOnly) {
        EXPECT_EQ(player.index_from_packets(), trusted()) << "the index of " << GetParam().name;
    }
    // Frames around a key frame of each tenth, after the table was confirmed or dropped.
    for (int n = frames() / 10; n < frames(); n += frames() / 10 + 1) {
        if ((*ref)[n] != -1) {
            EXPECT_EQ(fetch_frame(player, n), (*ref)[n]) << "frame " << n;
        }
    }
    player.Close();
    if (!intraOnly) {
        EXPECT_TRUE(std::filesystem::exists(path + ".idx")) << "the confirmed index is kept";
    }
}

INSTANTIATE_TEST_SUITE_P(all, player_packet_index_test, ::testing::ValuesIn(qx_test::media::catalogue()),
                         qx_test::catalogue_test_name);

}  // namespace

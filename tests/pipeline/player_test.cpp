// Frame-accurate access through the player, file by file of the media catalogue: in sequence, in a
// seeded random order, stepping backwards, while the index is being built and from the ".idx".
#include "catalogue_param.h"
#include "player_fixture.h"

#include <filesystem>
#include <random>

namespace {

using qx_test::fetch_frame;

class player_media_test : public ::testing::TestWithParam<qx_test::media::recipe_st> {
protected:
    // Only the address of the reference codes is kept, so they must outlive the test. The path is
    // private to the test, which lets the ".idx" beside it start out missing.
    void SetUp() override {
        ref = &qx_test::reference_codes(GetParam().name);
        path = qx_test::private_media(GetParam().name);
    }
    // Counted from the reference decode, not from what the container or the player claims.
    int frames() const { return static_cast<int>(ref->size()); }
    bool all_key_frames() const { return GetParam().name == "mjpeg.avi"; }
    // The frame the reference shows at n; a damaged frame (-1) is checked as "delivered".
    void expect_frame(ffplay_ct& player, int n, const char* how) {
        // fetch_frame gives the number read from the delivered picture; -2 stands for no delivery,
        // which is the one result a damaged frame may not have.
        const int got = fetch_frame(player, n);
        if ((*ref)[n] == -1) {
            EXPECT_NE(got, -2) << GetParam().name << " " << how << " frame " << n << " never arrived";
        } else {
            EXPECT_EQ(got, (*ref)[n]) << GetParam().name << " " << how << " frame " << n;
        }
    }
    // Both ends of the range are included, hence frames() - 1. The walk stops at the first
    // failure, so one broken seek does not fill the log; the seed in the caller's trace lets it be
    // repeated.
    void random_order(ffplay_ct& player, unsigned seed, int count) {
        std::mt19937 rng(seed);
        std::uniform_int_distribution<int> pick(0, frames() - 1);
        for (int i = 0; i < count && !HasFailure(); ++i) expect_frame(player, pick(rng), "random");
    }
    // At most 31 frames: with 300 frames it goes from 299 down to 269. Shorter files stop at 0.
    void backward_steps(ffplay_ct& player) {
        const int from = frames() - 1;
        for (int n = from; n >= std::max(0, from - 30) && !HasFailure(); --n) expect_frame(player, n, "backward");
    }

    const std::vector<int>* ref = nullptr;
    std::string path;
};

TEST_P(player_media_test, first_open_in_sequence_then_from_the_index_file) {
    ffplay_ct player;
    ASSERT_EQ(player.Open(path.c_str()), 0);
    EXPECT_EQ(player.display(), 0);
    for (int n = 0; n < frames() && !HasFailure(); ++n) expect_frame(player, n, "sequence");
    if (frames() > 1) {
        // A file of one frame is left out because no index is built for it.
        EXPECT_EQ(qx_test::wait_for_index(player), -frames());
    }
    EXPECT_EQ(player.FrameCount(), frames());
    player.Close();
    // A single frame, or frames that are all key frames, need no index.
    if (frames() == 1 || all_key_frames()) return;
    // Fatal, since the rest of the test would otherwise check a second cold open instead of the
    // index file.
    ASSERT_TRUE(std::filesystem::exists(path + ".idx"));

    ffplay_ct again;
    ASSERT_EQ(again.Open(path.c_str()), 0);
    EXPECT_EQ(qx_test::wait_for_index(again), -frames()) << "the index from the file, checked where it ends";
    const unsigned seed = 20260611;
    SCOPED_TRACE("seed " + std::to_string(seed));
    random_order(again, seed, 200);
    backward_steps(again);
    for (int n = 0; n < frames() && !HasFailure(); ++n) expect_frame(again, n, "sequence from .idx");
}

TEST_P(player_media_test, random_requests_while_the_index_is_being_built) {
    ffplay_ct player;
    ASSERT_EQ(player.Open(path.c_str()), 0);
    // The seed differs with the length of the file but is the same on each run: 300 frames give
    // 1077.
    const unsigned seed = 777u + static_cast<unsigned>(frames());
    SCOPED_TRACE("seed " + std::to_string(seed));
    // No wait for the index between Open and here, so that the requests compete with its building
    // for the one read position.
    random_order(player, seed, 200);
    backward_steps(player);
    if (frames() > 1) {
        EXPECT_EQ(qx_test::wait_for_index(player), -frames()) << "requests must not abandon the index";
    }
    player.Close();
    if (frames() > 1 && !all_key_frames()) {
        EXPECT_TRUE(std::filesystem::exists(path + ".idx"));
    }
}

// Runs both tests above once for each file of the catalogue.
INSTANTIATE_TEST_SUITE_P(all, player_media_test, ::testing::ValuesIn(qx_test::media::catalogue()),
                         qx_test::catalogue_test_name);

}  // namespace

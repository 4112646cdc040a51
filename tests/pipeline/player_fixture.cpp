/*
 * Gives the player tests their common steps: a private link to a media file, the codes a plain
 * decode finds in it, and the comparison of those with the pictures a player delivers. The
 * expected codes are computed under a lock and kept for the process, while each player belongs to
 * one caller. An index counts as finished once GetBufferingPos() turns negative, and its size is
 * then the frame count.
 */
#include "player_fixture.h"

#include "reference_decode.h"

#include <qx_test/test_env.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <random>
#include <thread>

namespace qx_test {

std::string private_media(const std::string& name) {
    const std::string cached = media::make(name);
    const std::string link = make_temp_dir("media") + "/" + name;
    // A relative target would be resolved from the link's folder, hence the absolute path.
    std::filesystem::create_symlink(std::filesystem::absolute(cached), link);
    return link;
}

const std::vector<int>& reference_codes(const std::string& name) {
    static std::mutex lock;
    static std::map<std::string, std::vector<int>> codes;
    // Held during the decode too, so a second caller waits for the result. Map nodes do not move,
    // so the returned reference outlives the lock.
    std::lock_guard<std::mutex> hold(lock);
    auto it = codes.find(name);
    if (it == codes.end()) it = codes.emplace(name, reference_frame_codes(media::make(name))).first;
    return it->second;
}

int fetch_frame(ffplay_ct& player, int n) {
    const uint8_t* pixels = player.GetFrameBuffer(n);
    if (player.display() != n || !pixels) return -2;
    const qx_bitmap_st info = player.GetPictureInfo();
    const int code = media::read_frame_number(info.data, info.width, info.height, info.bytePerLine);
    // The picture is the caller's until its next call: no late delivery may replace it meanwhile.
    return player.display() == n ? code : -3;
}

int wait_for_index(ffplay_ct& player, int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (player.GetBufferingPos() >= 0 && std::chrono::steady_clock::now() < end) {
        player.GetFrameBuffer(-1);  // lets an interrupted index go on, as a host's polling does
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Still zero or more after a timeout, so a comparison with the negated count fails.
    return player.GetBufferingPos();
}

int build_index(const std::string& path) {
    ffplay_ct player;
    EXPECT_EQ(player.Open(path.c_str()), 0);
    const int pos = wait_for_index(player);
    player.Close();
    EXPECT_TRUE(std::filesystem::exists(path + ".idx"));
    return -pos;
}

void expect_frames_match(ffplay_ct& player, const std::vector<int>& ref, unsigned seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> pick(0, static_cast<int>(ref.size()) - 1);
    for (int i = 0; i < 60 && !::testing::Test::HasFailure(); ++i) {
        // Every third step walks back from the end: with 300 frames, i = 0, 3, 6 ask for 299, 296,
        // 293. `ref` must not be empty, and in a short file the walk runs below 0 and is skipped.
        const int n = i % 3 == 0 ? static_cast<int>(ref.size()) - 1 - i : pick(rng);
        if (n < 0) continue;
        EXPECT_EQ(fetch_frame(player, n), ref[n]) << "frame " << n;
    }
}

std::vector<char> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const std::string& path, const std::vector<char>& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace qx_test

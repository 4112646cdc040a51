// The generated media decode, frame by frame, to the numbers drawn into them: the ground truth the
// player tests stand on.
#include "catalogue_param.h"
#include "reference_decode.h"

#include <qx_test/media.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

class media_catalogue_test : public ::testing::TestWithParam<qx_test::media::recipe_st> {};

TEST_P(media_catalogue_test, sequential_decode_reads_every_frame_number) {
    const auto& r = GetParam();
    const std::vector<int> codes = qx_test::reference_frame_codes(qx_test::media::make(r.name));
    ASSERT_EQ(static_cast<int>(codes.size()), r.frames) << r.name;
    // A damaged last packet may leave its frame unreadable; every other frame must carry its number.
    const bool lastMayBeDamaged = r.name == "damaged_last_packet.mp4";
    for (int n = 0; n < r.frames; ++n) {
        if (lastMayBeDamaged && n == r.frames - 1 && codes[n] == -1) continue;
        ASSERT_EQ(codes[n], n) << r.name << " frame " << n;
    }
}

INSTANTIATE_TEST_SUITE_P(all, media_catalogue_test, ::testing::ValuesIn(qx_test::media::catalogue()),
                         qx_test::catalogue_test_name);

TEST(frame_code_test, round_trips_and_refuses_foreign_pictures) {
    for (const auto& [w, h] : std::vector<std::pair<int, int>>{{320, 240}, {853, 480}, {64, 48}}) {
        const int stride = 3 * w + 7;
        std::vector<std::uint8_t> pic(static_cast<size_t>(stride) * h);
        for (int n : {0, 1, 299, 1999, 65535}) {
            qx_test::media::draw_frame(pic.data(), w, h, stride, n);
            EXPECT_EQ(qx_test::media::read_frame_number(pic.data(), w, h, stride), n) << w << "x" << h;
        }
        std::fill(pic.begin(), pic.end(), std::uint8_t{0});
        EXPECT_EQ(qx_test::media::read_frame_number(pic.data(), w, h, stride), -1);
    }
}

}  // namespace

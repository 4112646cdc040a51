// The tracking copy made plane by plane agrees with the decoder's picture shrunk, for each turn.
#include "redact/tracking_copy.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace qx_redact {
namespace {

TEST(RedactTrackingCopy, PlaneByPlaneItMatchesThePictureShrunk) {
    const int w = 1440, h = 1080;  // halved by the tracking scale either way up: the plane-by-plane way
    FramePtr frame(av_frame_alloc());
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = w;
    frame->height = h;
    ASSERT_GE(av_frame_get_buffer(frame.get(), 0), 0);
    // Smooth colour with some edges, as a scene has, and no colour beyond what BGR holds (where
    // the whole picture clips, its shrunk copy differs from a copy of the shrunk planes).
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            frame->data[0][y * frame->linesize[0] + x] = static_cast<uint8_t>(40 + (x + y) / 20 +
                                                                              ((x / 97 + y / 61) % 3) * 30);
    for (int p = 1; p < 3; ++p)
        for (int y = 0; y < h / 2; ++y)
            for (int x = 0; x < w / 2; ++x)
                frame->data[p][y * frame->linesize[p] + x] = static_cast<uint8_t>(p == 1 ? 110 + x / 24 : 150 - y / 18);
    const PlaneColour colour{SWS_CS_ITU709, false};
    for (int turns = 0; turns < 4; ++turns) {
        const TrackingScale scale(turns & 1 ? h : w, turns & 1 ? w : h);  // of the upright picture
        ASSERT_EQ(scale.factor(), 2);
        TrackingCopy copy(scale, colour);
        UprightPicture upright(colour);
        BgrImage fast, whole, slow;
        std::string error;
        const PlanesRef planes{frame->data, frame->linesize, AV_PIX_FMT_YUV420P, w, h};
        ASSERT_TRUE(copy.make(planes, turns, &fast, &error)) << error;
        ASSERT_TRUE(upright.make(planes, turns, &whole, &error)) << error;
        scale.shrink(whole.pixels.data(), whole.stride(), &slow);
        ASSERT_EQ(fast.width, slow.width) << turns;
        ASSERT_EQ(fast.height, slow.height) << turns;
        long long total = 0;
        int worst = 0;
        for (size_t i = 0; i < fast.pixels.size(); ++i) {
            const int d = std::abs(fast.pixels[i] - slow.pixels[i]);
            total += d;
            worst = std::max(worst, d);
        }
        // Rounding, and chroma shared by two pixels across the edges of the chroma pattern.
        EXPECT_LE(static_cast<double>(total) / static_cast<double>(fast.pixels.size()), 1.0) << turns;
        EXPECT_LE(worst, 8) << turns;
    }
}

}  // namespace
}  // namespace qx_redact

// The encoder's picture made from decoded planes: turned exactly (chroma included, where the
// layout allows it) for each quarter turn and sample width, and padded to even sizes.
#include "redact/plane_frame.h"

#include <gtest/gtest.h>

#include <cstring>

namespace qx_redact {
namespace {

// A decoded picture whose every sample tells its plane and place.
struct Decoded {
    FramePtr frame{av_frame_alloc()};
    QX_FramePlanes_st planes{};

    // Allocates the picture, fills it through frame_planes() and then describes the same memory in
    // planes. The data pointers there are borrowed from frame, so planes may be used only while
    // this object lives.
    Decoded(AVPixelFormat format, int width, int height) {
        frame->format = format;
        frame->width = width;
        frame->height = height;
        EXPECT_GE(av_frame_get_buffer(frame.get(), 0), 0);
        const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(format);
        const PlanePicture p = frame_planes(frame.get(), width, height);
        for (int i = 0; i < p.count; ++i)
            for (int y = 0; y < PlanePicture::end(height, p.planes[i].shift_y); ++y)
                for (int x = 0; x < PlanePicture::end(width, p.planes[i].shift_x); ++x)
                    set(p.planes[i], x, y, value(i, x, y));
        planes.size = sizeof planes;
        planes.width = width;
        planes.height = height;
        planes.pixelFormat = format;
        planes.planeCount = p.count;
        planes.chromaShiftX = d->log2_chroma_w;
        planes.chromaShiftY = d->log2_chroma_h;
        for (int i = 0; i < p.count; ++i) {
            planes.data[i] = frame->data[i];
            planes.stride[i] = frame->linesize[i];
        }
    }
    // For example, plane 1 at x = 2, y = 1 holds 112. With x and y below 10 no two samples of a
    // picture share a value, and the largest at the sizes used here, 235, still fits in 8 bits.
    static int value(int plane, int x, int y) { return plane * 100 + y * 10 + x; }
    static void set(const Plane& p, int x, int y, int v) {
        uint8_t* at = p.data + y * p.stride + x * p.sample_bytes;
        if (p.sample_bytes == 1) *at = static_cast<uint8_t>(v);
        else std::memcpy(at, &v, 2);  // little-endian machine
    }
};

int sample(const Plane& p, int x, int y) {
    const uint8_t* at = p.data + y * p.stride + x * p.sample_bytes;
    if (p.sample_bytes == 1) return *at;
    uint16_t v;
    std::memcpy(&v, at, 2);
    return v;
}

TEST(RedactPlaneFrame, EachQuarterTurnMovesEverySampleWithItsPixel) {
    // One format has 8-bit samples and halved chroma, the other two-byte samples and full chroma,
    // so both branches of set() and sample() are used.
    for (AVPixelFormat format : {AV_PIX_FMT_YUV420P, AV_PIX_FMT_YUV444P10LE}) {
        const int w = 6, h = 4;
        Decoded in(format, w, h);
        for (int turns = 0; turns < 4; ++turns) {
            // An odd number of quarter turns swaps the sides: 6x4 becomes 4x6.
            const int tw = turns & 1 ? h : w, th = turns & 1 ? w : h;
            PlaneFrame f;
            std::string error;
            ASSERT_TRUE(f.open(tw, th, format, &error)) << error;
            ASSERT_TRUE(f.load(in.planes, turns, &error)) << error;
            const PlanePicture out = f.planes();
            for (int p = 0; p < out.count; ++p) {
                const int sx = out.planes[p].shift_x, sy = out.planes[p].shift_y;
                for (int y = 0; y < PlanePicture::end(th, sy); ++y)
                    for (int x = 0; x < PlanePicture::end(tw, sx); ++x) {
                        // Where the sample's pixel block lay before the turn, in plane samples.
                        int px = x, py = y, pw = PlanePicture::end(tw, sx), ph = PlanePicture::end(th, sy);
                        // Turning on until the full circle is complete leads back to the source:
                        // after 1 turn, 3 more are needed, after 0 none. For turns = 1, the luma
                        // sample at 0,0 of the 4x6 result goes to 5,0, then 3,5, then 0,3. It must
                        // therefore hold 30, the source's bottom left sample, as a clockwise turn
                        // gives.
                        for (int k = 0; k < (4 - turns) % 4; ++k) {
                            // A clockwise quarter turn within the current size. Both new
                            // coordinates are worked out before either old one is overwritten, and
                            // the sides swap afterwards for the next step.
                            const int nx = ph - 1 - py, ny = px;
                            px = nx, py = ny;
                            std::swap(pw, ph);
                        }
                        EXPECT_EQ(sample(out.planes[p], x, y), Decoded::value(p, px, py))
                            << av_get_pix_fmt_name(format) << " turns " << turns << " plane " << p << " at " << x << ","
                            << y;
                    }
            }
        }
    }
}

TEST(RedactPlaneFrame, OddSizesArePaddedWithTheLastColumnAndRow) {
    Decoded in(AV_PIX_FMT_YUV420P, 5, 3);
    PlaneFrame f;
    std::string error;
    ASSERT_TRUE(f.open(5, 3, AV_PIX_FMT_YUV420P, &error));
    ASSERT_EQ(f.frame()->width, 6);
    ASSERT_EQ(f.frame()->height, 4);
    ASSERT_TRUE(f.load(in.planes, 0, &error)) << error;
    f.pad();
    // The planes are taken at the padded size, 6x4, so that the added column and row are compared
    // too. The corner at 5,3 must repeat the sample at 4,2, which is 24.
    const PlanePicture all = frame_planes(f.frame(), 6, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(sample(all.planes[0], x, y), Decoded::value(0, std::min(x, 4), std::min(y, 2))) << x << "," << y;
    // The size is the same but the chroma is halved in one direction only, so load() must refuse
    // it. The temporary picture lives until the call has returned, which keeps its plane pointers
    // valid.
    EXPECT_FALSE(f.load(Decoded(AV_PIX_FMT_YUV422P, 5, 3).planes, 0, &error)) << "another layout";
}

}  // namespace
}  // namespace qx_redact

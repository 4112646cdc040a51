// The encoder's conversion in bands on several threads gives what one conversion of the whole
// picture gives: the rows at the edges of the bands included, for each layout, depth and range.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "redact/band_converter.h"

extern "C" {
#include <libavutil/imgutils.h>
}

namespace qx_redact {
namespace {

// Format and size are set before av_frame_get_buffer because it sizes the planes from them. An
// alignment of 0 lets FFmpeg choose, so linesize can be wider than a visible row. EXPECT is used
// because ASSERT cannot return from a function with a result.
FramePtr frame_of(int width, int height, AVPixelFormat format) {
    FramePtr f(av_frame_alloc());
    f->format = format;
    f->width = width;
    f->height = height;
    EXPECT_GE(av_frame_get_buffer(f.get(), 0), 0);
    return f;
}

// The first row of plane `p` where `a` and `b` differ, or -1.
int first_differing_row(const AVFrame* a, const AVFrame* b, int p) {
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(a->format));
    const int shift = p == 1 || p == 2 ? d->log2_chroma_h : 0;
    // Negating before and after the shift rounds up, so an odd height keeps its last chroma row:
    // 149 with a shift of 1 gives 75, not 74.
    const int rows = -((-a->height) >> shift);
    // Only visible bytes are compared, since the padding up to linesize holds no picture. Samples
    // of 10 bits take two bytes, so a luma row 322 wide is 644 bytes.
    const int bytes = av_image_get_linesize(static_cast<AVPixelFormat>(a->format), a->width, p);
    for (int y = 0; y < rows; ++y)
        if (std::memcmp(a->data[p] + y * a->linesize[p], b->data[p] + y * b->linesize[p], static_cast<size_t>(bytes)))
            return y;
    return -1;
}

TEST(RedactBandConverter, BandsGiveWhatTheWholePictureGives) {
    struct Case {
        int w, h;
        AVPixelFormat format;
        int matrix;
        bool full;
    };
    // Heights 298 and 258 do not divide by four, so four bands cannot all be equally high there.
    const std::vector<Case> cases = {
        {640, 360, AV_PIX_FMT_YUV420P, SWS_CS_ITU709, false},     {640, 360, AV_PIX_FMT_YUV420P, SWS_CS_ITU601, true},
        {322, 298, AV_PIX_FMT_YUV420P10LE, SWS_CS_ITU709, false}, {320, 256, AV_PIX_FMT_YUV422P, SWS_CS_ITU601, false},
        {320, 258, AV_PIX_FMT_YUV444P10LE, SWS_CS_BT2020, true},  {320, 256, AV_PIX_FMT_GRAY8, SWS_CS_ITU601, false},
        {1920, 1080, AV_PIX_FMT_YUV420P, SWS_CS_ITU709, false},
    };
    std::mt19937 noise(7);  // noise has no smooth rows to hide a wrong neighbour
    for (const Case& c : cases) {
        const std::string name = std::to_string(c.w) + "x" + std::to_string(c.h) + " " + av_get_pix_fmt_name(c.format);
        // The 9 extra bytes keep rows from being packed: a width of 322 gives 975, not 966, so
        // code that ignored the stride would read skewed rows.
        const size_t stride = static_cast<size_t>(c.w) * 3 + 9;
        std::vector<uint8_t> bgr(stride * static_cast<size_t>(c.h));
        for (uint8_t& b : bgr) b = static_cast<uint8_t>(noise());
        const int* coefficients = sws_getCoefficients(c.matrix);

        ScalerPtr whole(
            sws_getContext(c.w, c.h, AV_PIX_FMT_BGR24, c.w, c.h, c.format, SWS_BILINEAR, nullptr, nullptr, nullptr));
        ASSERT_TRUE(whole) << name;
        // The source range is 1 because the BGR input is full range; only the output range varies.
        // Brightness 0 with contrast and saturation at 1 << 16, which is 1.0 in 16.16 fixed point,
        // leaves the values unadjusted.
        sws_setColorspaceDetails(whole.get(), coefficients, 1, coefficients, c.full ? 1 : 0, 0, 1 << 16, 1 << 16);
        FramePtr expected = frame_of(c.w, c.h, c.format);
        const uint8_t* src[1] = {bgr.data()};
        const int src_stride[1] = {static_cast<int>(stride)};
        sws_scale(whole.get(), src, src_stride, 0, c.h, expected->data, expected->linesize);

        BandConverter bands;
        std::string error;
        ASSERT_TRUE(bands.open(c.w, c.h, c.format, PlaneColour{c.matrix, c.full}, 4, &error)) << name << ": " << error;
        // Without this check a fallback to one band would pass the comparison without testing a
        // single band edge.
        EXPECT_EQ(bands.bands(), 4) << name;
        FramePtr got = frame_of(c.w, c.h, c.format);
        for (int round = 0; round < 2; ++round) {  // the band threads wait for the second picture too
            bands.convert(bgr.data(), stride, got.get());
            for (int p = 0; p < av_pix_fmt_count_planes(c.format); ++p)
                EXPECT_EQ(first_differing_row(expected.get(), got.get(), p), -1) << name << ", plane " << p;
        }
    }
}

// Four bands are asked for, but a picture 66 rows high gets one, and open still succeeds.
TEST(RedactBandConverter, ShortPicturesAreOneBand) {
    BandConverter bands;
    std::string error;
    ASSERT_TRUE(bands.open(64, 66, AV_PIX_FMT_YUV420P, PlaneColour{SWS_CS_ITU601, false}, 4, &error)) << error;
    EXPECT_EQ(bands.bands(), 1);
}

}  // namespace
}  // namespace qx_redact

// The transcoder against a naive model: every pair of stored and requested orientations, aspect
// fitting by crop and by margins, scaling, each pixel format, point and rectangle mapping.
#include "picture_model.h"

#include <qx/codec/codec_status.h>
#include <qx/codec/transcoder.h>
#include <qx/image/convert.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

using namespace codec_test;

// The image part of the transcoder's output frame as a picture.
picture_t output_of(const Transcoder_ct& t) {
    // The copy takes over the output's own row length, padding included, and owns its bytes, so it
    // does not depend on the transcoder's buffer afterwards.
    const VideoInfo1_st& o = t.GetVideoOutInfo();
    picture_t p(o.width, o.height, bytes_of(o.pixelFormat), o.bytePerLine);
    std::memcpy(p.data.data(), t.GetImageBuffer(), p.data.size());
    return p;
}

// The 15 pixels of the 5 x 3 pattern have the distinct values 32 to 130 in steps of 7. The
// rectangle search below finds pixels by value, so a larger picture or another pattern must keep
// the values unique.
TEST(TranscoderOrientation, EveryPairDeliversTheRequestedOrientation) {
    // U is the upright picture; a frame of code c is the picture that code c turns upright.
    const picture_t upright = pattern(5, 3, 1, 1);
    for (int in = 0; in < 8; ++in)
        for (int out = 0; out < 8; ++out) {
            picture_t stored = turn(upright, undo_code(in));
            const picture_t expected = turn(upright, undo_code(out));
            ASSERT_TRUE(turn(stored, in).same_pixels(upright));
            VideoInfo1_st inInfo = record(stored.width, stored.height, QX_PXF_8bppGray, in);
            // The model pads rows to four bytes, here 5 to 8 or 3 to 4, and the record states that
            // length explicitly.
            inInfo.bytePerLine = stored.stride;
            const VideoInfo1_st outInfo = record(expected.width, expected.height, QX_PXF_8bppGray, out);
            Transcoder_ct t;
            // The last argument false keeps the requested out code, so the frame is delivered in
            // that orientation and not upright.
            const int flags = t.SetVideoInOut(&inInfo, &outInfo, false);
            ASSERT_GE(flags, 0) << in << "->" << out;
            EXPECT_EQ(flags & TX_ROTATE, in == out ? 0 : TX_ROTATE);
            // The flag true says that the pointer is at the image itself. With false it points at
            // a whole frame that starts with its header.
            ASSERT_EQ(t.Transcoding(stored.data.data(), true), 0);
            EXPECT_TRUE(output_of(t).same_pixels(expected)) << "stored " << in << ", requested " << out;

            // Rectangles follow their pixels: the bounding box of the marked values in the output.
            const qx_rectT_st<int> r = {1, 0, 2, 2};
            // The starting values lie outside a picture of at most 5 pixels a side, so the first
            // match replaces all four.
            int minX = 99, minY = 99, maxX = -1, maxY = -1;
            const picture_t got = output_of(t);
            for (int y = 0; y < got.height; ++y)
                for (int x = 0; x < got.width; ++x)
                    for (int sy = r.y; sy < r.y + r.height; ++sy)
                        for (int sx = r.x; sx < r.x + r.width; ++sx)
                            if (*got.at(x, y) == *stored.at(sx, sy)) {
                                minX = std::min(minX, x), minY = std::min(minY, y);
                                maxX = std::max(maxX, x), maxY = std::max(maxY, y);
                            }
            // With false the rectangle is in stored coordinates on both sides. For 0 -> 1 the
            // pixel (x, y) moves to (y, 4 - x), so {1, 0, 2, 2} becomes {0, 2, 2, 2}.
            const qx_rectT_st<int> mapped = t.TransRect(&r, false);
            EXPECT_EQ(mapped.x, minX) << in << "->" << out;
            EXPECT_EQ(mapped.y, minY) << in << "->" << out;
            EXPECT_EQ(mapped.width, maxX - minX + 1) << in << "->" << out;
            EXPECT_EQ(mapped.height, maxY - minY + 1) << in << "->" << out;
            // In upright coordinates both pictures are the same one.
            const qx_rectT_st<int> u = {0, 1, 3, 2};
            // With true both rectangles are in upright coordinates, and as nothing is scaled here
            // the rectangle must come back unchanged for each pair.
            const qx_rectT_st<int> same = t.TransRect(&u, true);
            EXPECT_TRUE(same.x == u.x && same.y == u.y && same.width == u.width && same.height == u.height)
                << in << "->" << out;
        }
}

TEST(TranscoderOrientation, FoldingMakesTheOutputUpright) {
    const picture_t upright = pattern(4, 3, 3, 2);
    const picture_t stored = turn(upright, undo_code(5));
    // Code 5 exchanges x and y, so the stored picture is 3 x 4, the same size as the out record
    // although the two orientations differ.
    VideoInfo1_st in = record(stored.width, stored.height, QX_PXF_24bppRGB, 5);
    VideoInfo1_st out = record(3, 4, QX_PXF_24bppRGB, 1);  // 3 x 4 in orientation 1 is 4 x 3 upright
    Transcoder_ct t;
    // With folding the out record is replaced by its upright form, code 0 and sides exchanged.
    // Code 5 to code 0 still needs a turn, but 4 x 3 to 4 x 3 needs no resize.
    ASSERT_EQ(t.SetVideoInOut(&in, &out, true), TX_ROTATE | 0);
    EXPECT_EQ(t.GetVideoOutInfo().width, 4);
    EXPECT_EQ(t.GetVideoOutInfo().rotateFlip, 0);
    ASSERT_EQ(t.Transcoding(const_cast<uint8_t*>(stored.data.data()), true), 0);
    EXPECT_TRUE(output_of(t).same_pixels(upright));
}

struct fit_case_t {
    const char* name;
    int inW, inH, inFormat, inCode;
    // Extents give the displayed size per axis in a unit shared by both records. In the model a
    // zero X extent on either side turns fitting off, and the picture is then stretched to the out
    // size.
    float inX, inY;
    int outW, outH, outFormat, outCode;
    float outX, outY;
};

// GoogleTest finds this overload through the argument's namespace and prints the case name instead
// of the raw bytes of the struct.
void PrintTo(const fit_case_t& c, std::ostream* os) { *os << c.name; }

// Naive expectation: turn, fit each axis (margins when the output is relatively wider, else a
// centred crop), scale, convert, place on a zeroed picture.
picture_t model(const fit_case_t& c, const picture_t& stored, qx_rectT_st<int>& src, qx_rectT_st<int>& dst) {
    // The picture is first turned upright and then into the out orientation, so everything below,
    // src and dst included, is measured in the out orientation.
    const picture_t turned = turn(turn(stored, c.inCode), undo_code(c.outCode));
    src = {0, 0, turned.width, turned.height};
    dst = {0, 0, c.outW, c.outH};
    // Fitting is skipped when an X extent is missing, or when extents and sizes already agree and
    // there is nothing to fit.
    const bool fit = c.inX > 0 && c.outX > 0 && !(c.inX == c.outX && c.inY == c.outY && turned.width == c.outW &&
                                                   turned.height == c.outH);
    if (fit) {
        auto axis = [](float ein, float eout, int outLen, int srcLen, int& dPos, int& dLen, int& sPos, int& sLen) {
            // The output shows more than the picture has, so all of the source is used and margins
            // appear. A picture of extent 4 in 16 pixels of extent 16 gets 4 pixels, starting at
            // 6.
            if (eout > ein) {
                dLen = static_cast<int>(outLen * ein / eout + 0.5f);
                dPos = (outLen - dLen) / 2;
            } else {
                // The output shows no more than the picture has, so the source is cropped and the
                // output filled. Eight pixels of extent 4 shown at extent 3 leave 6, starting at
                // 1. Equal extents also come here and keep the full length.
                sLen = static_cast<int>(srcLen * eout / ein + 0.5f);
                sPos = (srcLen - sLen) / 2;
            }
        };
        axis(c.inX, c.outX, c.outW, turned.width, dst.x, dst.width, src.x, src.width);
        axis(c.inY, c.outY, c.outH, turned.height, dst.y, dst.height, src.y, src.height);
    }
    picture_t sized = scale(crop(turned, src.x, src.y, src.width, src.height), dst.width, dst.height);
    picture_t converted(dst.width, dst.height, bytes_of(c.outFormat));
    qx_bitmap_st from = sized.bitmap(), to = converted.bitmap();
    if (c.inFormat == QX_PXF_16bppGray)
        from.bitPerPixel = 16;
    // This has to be EXPECT, because ASSERT returns without a value and does not compile in a
    // function that returns a picture.
    EXPECT_EQ(QX_BMP_Convert(&from, &to), 0);
    picture_t out(c.outW, c.outH, bytes_of(c.outFormat));
    // The vector starts zeroed, so whatever lies outside dst stays 0, and the transcoder's margins
    // must match that.
    for (int y = 0; y < dst.height; ++y)
        std::memcpy(out.at(dst.x, dst.y + y), converted.at(0, y), static_cast<size_t>(dst.width) * out.bytes);
    return out;
}

class TranscoderFit : public ::testing::TestWithParam<fit_case_t> {};

TEST_P(TranscoderFit, MatchesTheNaiveModel) {
    const fit_case_t& c = GetParam();
    const picture_t stored = pattern(c.inW, c.inH, bytes_of(c.inFormat), 3);
    // The header and footer sizes differ between the two records, so an image offset taken from
    // the wrong record would show.
    VideoInfo1_st in = record(c.inW, c.inH, c.inFormat, c.inCode, 6);
    in.bytePerLine = stored.stride;
    in.extentX = c.inX, in.extentY = c.inY;
    VideoInfo1_st out = record(c.outW, c.outH, c.outFormat, c.outCode, 4, 2);
    out.extentX = c.outX, out.extentY = c.outY;
    Transcoder_ct t;
    ASSERT_GE(t.SetVideoInOut(&in, &out, false), 0);
    // The 0xEE filler makes header bytes visible if they are taken for pixels or copied to the
    // output.
    std::vector<uint8_t> frame(6 + stored.data.size(), 0xEE);  // a frame: 6 header bytes, then the image
    std::memcpy(frame.data() + 6, stored.data.data(), stored.data.size());
    ASSERT_EQ(t.Transcoding(frame.data(), false), 0);

    qx_rectT_st<int> src, dst;
    const picture_t expected = model(c, stored, src, dst);
    EXPECT_TRUE(output_of(t).same_pixels(expected));
    const qx_rectT_st<int>& clip = t.GetOutputClip();
    EXPECT_TRUE(clip.x == dst.x && clip.y == dst.y && clip.width == dst.width && clip.height == dst.height);
    const int flags = t.GetTxFlags();
    // A moved position counts as a resize even when the size stays. In crop_and_turn a 6 x 6 part
    // starting at x = 2 goes to x = 0 unscaled, and TX_RESIZE is still expected.
    EXPECT_EQ((flags & TX_RESIZE) != 0, src.width != dst.width || src.height != dst.height || src.x != dst.x ||
                                             src.y != dst.y);
    EXPECT_EQ((flags & TX_CONVERT) != 0, c.inFormat != c.outFormat);
    EXPECT_EQ(t.GetFrameBuffer()[0], 0) << "the header bytes of the output frame stay zero";

    // The four corners of the used source land on the corners of its place in the output.
    const qx_rectT_st<int> mapped = t.TransRect(&src, false);
    // src is measured in the out orientation while TransRect expects stored coordinates. The two
    // agree when the codes are equal, so the other cases are left out.
    if (c.inCode == c.outCode) {
        EXPECT_TRUE(mapped.x == dst.x && mapped.y == dst.y && mapped.width == dst.width && mapped.height == dst.height);
    }
}

// The columns follow fit_case_t: size, format, code and extents of the input, then the same for
// the output. The name becomes part of the test name, so it must be unique and made of letters,
// digits and underscores.
const fit_case_t kFitCases[] = {
    {"same_record", 6, 4, QX_PXF_24bppRGB, 0, 0, 0, 6, 4, QX_PXF_24bppRGB, 0, 0, 0},
    {"resize_up", 6, 4, QX_PXF_24bppRGB, 0, 0, 0, 9, 7, QX_PXF_24bppRGB, 0, 0, 0},
    {"resize_down_turned", 8, 6, QX_PXF_8bppGray, 1, 0, 0, 4, 3, QX_PXF_8bppGray, 0, 0, 0},
    {"crop_sides", 8, 6, QX_PXF_24bppRGB, 0, 4, 3, 8, 6, QX_PXF_24bppRGB, 0, 3, 3},
    {"margins_left_right_and_top_bottom", 8, 6, QX_PXF_32bppARGB, 0, 4, 3, 16, 9, QX_PXF_32bppARGB, 0, 16, 9},
    {"crop_and_turn", 10, 6, QX_PXF_8bppGray, 6, 5, 3, 6, 6, QX_PXF_8bppGray, 2, 3, 3},
    {"gray8_to_rgb24", 5, 3, QX_PXF_8bppGray, 0, 0, 0, 5, 3, QX_PXF_24bppRGB, 0, 0, 0},
    {"gray8_to_gray16", 5, 3, QX_PXF_8bppGray, 3, 0, 0, 3, 5, QX_PXF_16bppGray, 0, 0, 0},
    {"gray16_to_gray8", 7, 5, QX_PXF_16bppGray, 0, 0, 0, 7, 5, QX_PXF_8bppGray, 0, 0, 0},
    {"gray16_to_argb32_resized", 7, 5, QX_PXF_16bppGray, 4, 0, 0, 14, 10, QX_PXF_32bppARGB, 4, 0, 0},
    {"rgb24_to_gray8", 5, 3, QX_PXF_24bppRGB, 0, 0, 0, 5, 3, QX_PXF_8bppGray, 0, 0, 0},
    {"rgb24_to_argb32_margins", 6, 6, QX_PXF_24bppRGB, 0, 1, 1, 8, 6, QX_PXF_32bppARGB, 0, 4, 3},
    {"argb32_to_rgb24_turned", 5, 4, QX_PXF_32bppARGB, 7, 0, 0, 4, 5, QX_PXF_24bppRGB, 0, 0, 0},
    {"argb32_to_gray16", 5, 4, QX_PXF_32bppARGB, 0, 0, 0, 5, 4, QX_PXF_16bppGray, 0, 0, 0},
};
INSTANTIATE_TEST_SUITE_P(Cases, TranscoderFit, ::testing::ValuesIn(kFitCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A plain TEST can share this suite name because the parameterised tests are registered as
// Cases/TranscoderFit.
TEST(TranscoderFit, AspectExamples) {
    // 640 x 480 at 4:3 into 640 x 360 at 16:9: extents are compared per axis, not as ratios.
    VideoInfo1_st in = record(640, 480, QX_PXF_24bppRGB);
    in.extentX = 4, in.extentY = 3;
    VideoInfo1_st out = record(640, 360, QX_PXF_24bppRGB);
    out.extentX = 16, out.extentY = 9;
    Transcoder_ct t;
    EXPECT_EQ(t.SetVideoInOut(&in, &out, false), TX_CLIP | TX_RESIZE);
    // Width is 640 * 4 / 16 = 160 with (640 - 160) / 2 = 240 on the left, and height is 360 * 3 /
    // 9 = 120 with 120 above. Fitting by ratio would instead give a picture 480 wide and 360 high.
    EXPECT_EQ(t.GetOutputClip().x, 240);
    EXPECT_EQ(t.GetOutputClip().width, 160);
    EXPECT_EQ(t.GetOutputClip().y, 120);
    EXPECT_EQ(t.GetOutputClip().height, 120);
}

TEST(TranscoderPoints, MapThereAndBack) {
    // A turned and scaled conversion and its reverse bring rectangles and points back.
    VideoInfo1_st a = record(40, 30, QX_PXF_24bppRGB, 1);
    // Upright, the first picture is 30 x 40 and the second 60 x 80, so both axes scale by exactly
    // 2. A whole factor lets the way back restore each coordinate without rounding loss.
    VideoInfo1_st b = record(60, 80, QX_PXF_8bppGray, 4);
    Transcoder_ct there, back;
    ASSERT_GE(there.SetVideoInOut(&a, &b, false), 0);
    ASSERT_GE(back.SetVideoInOut(&b, &a, false), 0);
    const qx_rectT_st<int> rects[] = {{0, 0, 40, 30}, {4, 6, 10, 8}, {38, 2, 2, 20}};
    // With whole set the coordinates are upright ones, in a picture 30 wide. The first and third
    // rectangles reach past that width and must still return uncut, so mapping may not clamp to
    // the picture.
    for (bool whole : {false, true})
        for (const auto& r : rects) {
            const qx_rectT_st<int> m = there.TransRect(&r, whole);
            const qx_rectT_st<int> r2 = back.TransRect(&m, whole);
            EXPECT_TRUE(r2.x == r.x && r2.y == r.y && r2.width == r.width && r2.height == r.height)
                << whole << " " << r.x << "," << r.y << " -> " << r2.x << "," << r2.y << " " << r2.width << "x"
                << r2.height;
            // Points need their own check, since after a mirroring the mapped rectangle's origin
            // comes from a different corner than (r.x, r.y).
            const qx_pointT_st<int> p = there.TransPoint({r.x, r.y}, whole);
            const qx_pointT_st<int> p2 = back.TransPoint(p, whole);
            EXPECT_TRUE(p2.x == r.x && p2.y == r.y) << whole;
        }
    // The whole in picture covers the whole out picture (in the out orientation, stored frame).
    const qx_rectT_st<int> all = {0, 0, 40, 30};
    // The codes exchange the sides, so the stored width 40 becomes the height 80 and the height 30
    // becomes the width 60.
    const qx_rectT_st<int> m = there.TransRect(&all, false);
    EXPECT_TRUE(m.x == 0 && m.y == 0 && m.width == 60 && m.height == 80);
    const qx_sizeT_st<int> s = there.TransSize({40, 30}, false);
    EXPECT_EQ(s.width, 60);
    EXPECT_EQ(s.height, 80);
}

TEST(TranscoderPoints, RotateFlipPointTable) {
    // Row n is the point (3, 1) turned about the origin by code n. Code 1 maps (x, y) to (-y, x),
    // which gives (-1, 3).
    const int expected[][2] = {{3, 1}, {-1, 3}, {-3, -1}, {1, -3}, {-3, 1}, {1, 3}, {3, -1}, {-1, -3}, {3, 1}};
    for (int code = 0; code <= 8; ++code) {
        // The ninth row stands for code 9, which is out of range and must return the point
        // unchanged.
        const qx_pointT_st<int> p = Transcoder_ct::RotateFlipPoint({3, 1}, code == 8 ? 9 : code);
        EXPECT_EQ(p.x, expected[code][0]) << code;
        EXPECT_EQ(p.y, expected[code][1]) << code;
    }
}

TEST(TranscoderStatus, RefusalsAndTheirCodes) {
    VideoInfo1_st good = record(4, 4, QX_PXF_8bppGray);
    VideoInfo1_st zeroWidth = good;
    zeroWidth.width = 0;
    VideoInfo1_st small = good;
    // One byte below 52, the size that CheckVideoInfo accepts in the record test below.
    small.size = 51;
    VideoInfo1_st badCode = good;
    badCode.rotateFlip = 8;
    VideoInfo1_st badFormat = good;
    badFormat.pixelFormat = 0x0026200A;
    // The upper half of a code tells the side, 0xCFF0 for the in record and 0xCFF1 for the out
    // record. The lower half is a small negative number: 0xFFF6 is -10 for the size and 0xFFF5 is
    // -11 for the orientation, the same values CheckVideoInfo returns.
    struct {
        const VideoInfo1_st *in, *out;
        uint32_t code;
    } cases[] = {
        {nullptr, &good, 0xCFF0FFFF}, {&zeroWidth, &good, 0xCFF0FFFE}, {&good, &small, 0xCFF1FFF6},
        {&good, &badCode, 0xCFF1FFF5}, {&badFormat, &good, 0xCFF0FFFD},
    };
    for (const auto& c : cases) {
        Transcoder_ct t;
        EXPECT_EQ(static_cast<uint32_t>(t.SetVideoInOut(c.in, c.out, false)), c.code);
        // The frame is a valid buffer large enough for 4 x 4 gray pixels, so the refusal must come
        // from the failed set-up and not from the pointer.
        uint8_t frame[64] = {};
        EXPECT_LT(t.Transcoding(frame, true), 0) << "a refused set-up converts nothing";
    }
    Transcoder_ct t;
    // Even without a set-up, a null frame gives the same code as a null in record.
    EXPECT_EQ(static_cast<uint32_t>(t.Transcoding(nullptr, false)), 0xCFF0FFFFu);
}

TEST(TranscoderStatus, CheckAndValidateRecords) {
    VideoInfo1_st v = record(5, 2, QX_PXF_24bppRGB);
    v.extentX = 1.0f;
    // A positive result marks a record that is usable but incomplete: it has no row length and an
    // extent on one axis alone. ValidateVideoInfo fills in the first and clears the second.
    EXPECT_EQ(Transcoder_ct::CheckVideoInfo(&v), 2);
    Transcoder_ct::ValidateVideoInfo(v);
    EXPECT_EQ(v.bytePerLine, 16);
    EXPECT_EQ(v.extentX, 0.0f);
    // The row length is set to 0 so that it is computed again: 6 * 3 = 18 bytes round up to 20,
    // while the 16 from before would be too short.
    v.width = 6, v.bytePerLine = 0;
    Transcoder_ct::ValidateVideoInfo(v);
    EXPECT_EQ(v.bytePerLine, 20);
    v.size = 52;
    EXPECT_EQ(Transcoder_ct::CheckVideoInfo(&v), 0);
    v.rotateFlip = 8;
    EXPECT_EQ(Transcoder_ct::CheckVideoInfo(&v), -11);
    // The bad orientation code is still in place, so getting -10 here shows that the size is
    // checked before it.
    v.size = 51;
    EXPECT_EQ(Transcoder_ct::CheckVideoInfo(&v), -10);
    EXPECT_EQ(Transcoder_ct::CheckVideoInfo(nullptr), -1);
}

TEST(TranscoderPictures, OutputAndDisplayPicturesOnRequest) {
    const picture_t stored = pattern(5, 3, 1, 4);
    VideoInfo1_st in = record(5, 3, QX_PXF_8bppGray);
    in.bytePerLine = stored.stride;
    const VideoInfo1_st out = record(3, 5, QX_PXF_8bppGray, 1);
    Transcoder_ct t;
    ASSERT_EQ(t.SetVideoInOut(&in, &out, false), TX_ROTATE);
    ASSERT_EQ(t.Transcoding(const_cast<uint8_t*>(stored.data.data()), true), 0);
    // The frame holds the picture of orientation 1; the output picture is it turned by code 1.
    const picture_t frame = output_of(t);
    // The frame is 3 x 5 in orientation 1, and the output picture is its upright form, so it is 5
    // x 3 again.
    qx_bitmap_st turned = t.GetOutputImage();
    ASSERT_EQ(turned.width, 5);
    picture_t got(5, 3, 1, turned.bytePerLine);
    std::memcpy(got.data.data(), turned.data, got.data.size());
    EXPECT_TRUE(got.same_pixels(turn(frame, 1)));
    // The input has code 0, so upright and stored are the same picture, and turning there and back
    // must restore it.
    EXPECT_TRUE(got.same_pixels(stored));
    const qx_bitmap_st display = t.GetDisplayImage();
    ASSERT_EQ(display.bitPerPixel, 32);
    ASSERT_EQ(display.width, 5);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) {
            uint32_t word;
            std::memcpy(&word, display.data + y * display.bytePerLine + x * 4, 4);
            // The gray value is repeated in the three colour bytes under a full alpha byte: the
            // first pixel is 125, or 0x7D, and gives 0xFF7D7D7D.
            EXPECT_EQ(word, 0xFF000000u | *stored.at(x, y) * 0x010101u) << x << "," << y;
        }
}

TEST(TranscoderStatus, AFailedConversionLeavesNoPicture) {
    // Stored rows declared too short for their pixels fail at the first step that reads them.
    struct {
        int outW, outH, outFormat, outCode;
        uint32_t code;
    } cases[] = {
        {3, 5, QX_PXF_8bppGray, 1, 0xCFF1FFFC},   // rotation
        {10, 6, QX_PXF_8bppGray, 0, 0xCFF2FFFC},  // resize
        {5, 3, QX_PXF_24bppRGB, 0, 0xCFF3FFFC},   // conversion
    };
    for (const auto& c : cases) {
        VideoInfo1_st in = record(5, 3, QX_PXF_8bppGray);
        // Five gray pixels need 5 bytes, but the row length says 2. The set-up still accepts this,
        // and the error appears when Transcoding runs.
        in.bytePerLine = 2;
        const VideoInfo1_st out = record(c.outW, c.outH, c.outFormat, c.outCode);
        Transcoder_ct t;
        ASSERT_GE(t.SetVideoInOut(&in, &out, false), 0);
        // The input is nonzero throughout, so any pixel that reached the output would break the
        // count of zero bytes below.
        std::vector<uint8_t> frame(64, 0x77);
        EXPECT_EQ(static_cast<uint32_t>(t.Transcoding(frame.data(), true)), c.code);
        const picture_t got = output_of(t);
        EXPECT_EQ(std::count(got.data.begin(), got.data.end(), 0), static_cast<long>(got.data.size()));
    }
}

TEST(TranscoderStatus, EqualRecordsNeedNoWork) {
    VideoInfo1_st v = record(4, 4, QX_PXF_32bppARGB);
    Transcoder_ct t;
    // The same record serves as input and output, and a result of 0 means that no step is needed,
    // which is different from the negative refusals.
    EXPECT_EQ(t.SetVideoInOut(&v, &v, false), 0);
    v.rotateFlip = 1;
    // Folding makes this code 1 to code 0. The picture is square, so exchanging the sides keeps
    // the size and no resize flag joins the turn.
    EXPECT_EQ(t.SetVideoInOut(&v, &v, true), TX_ROTATE) << "folding sets the out code to 0";
}

}  // namespace

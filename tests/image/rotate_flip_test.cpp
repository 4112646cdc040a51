// Rotate/flip codes and QX_BMP_RotateFlip against a per-pixel model of the eight orientations.
#include <qx/image/rotate_flip.h>

#include <gtest/gtest.h>

#include "image_test_util.h"

using image_test::Image;

namespace {

// Source pixel for destination (i, j), from the definition of each orientation.
void modelSource(int code, int W, int H, int i, int j, int* sx, int* sy) {
    // The mapping runs from destination to source, so each destination pixel has exactly one
    // source. Codes 1 to 3 are clockwise quarter turns and 4 is the left-right mirror. Odd codes
    // exchange the axes, so there i runs over the source height. For code 1 the destination's top
    // left pixel comes from (0, H - 1), the source's bottom left.
    switch (code) {
    case 0: *sx = i, *sy = j; break;
    case 1: *sx = j, *sy = H - 1 - i; break;
    case 2: *sx = W - 1 - i, *sy = H - 1 - j; break;
    case 3: *sx = W - 1 - j, *sy = i; break;
    case 4: *sx = W - 1 - i, *sy = j; break;
    case 5: *sx = j, *sy = i; break;
    case 6: *sx = i, *sy = H - 1 - j; break;
    default: *sx = W - 1 - j, *sy = H - 1 - i; break;
    }
}

// Codes outside 0..7 behave as the transpose when odd and as a copy when even.
int modelCode(int code) { return (code >= 0 && code <= 7) ? code : (code & 1) ? 5 : 0; }

// The loops use the destination's own size, so the caller must have made it with width and height
// exchanged for an odd code, or the model would point outside the source.
void expectRotated(const Image& src, const Image& dst, int code) {
    const int W = src.bmp.width, H = src.bmp.height, m = modelCode(code);
    for (int j = 0; j < dst.bmp.height; ++j)
        for (int i = 0; i < dst.bmp.width; ++i) {
            int sx, sy;
            modelSource(m, W, H, i, j, &sx, &sy);
            ASSERT_EQ(dst.pixel(i, j), src.pixel(sx, sy)) << "code " << code << " " << W << "x" << H << " at " << i << "," << j;
        }
    // The spare bytes behind each row must still hold their fill value, which catches a copy that
    // runs past a row without spoiling a pixel.
    EXPECT_TRUE(dst.spareBytesIntact());
}

TEST(RotateFlip, EveryCodeOnSmallAsymmetricImages) {
    for (int bpp : {8, 12, 16, 24, 32})
        for (auto [w, h] : {std::pair{2, 3}, std::pair{3, 2}})
            for (int code : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, -1, -2, 13, 1000}) {
                // Width and height differ, so a wrong axis exchange cannot pass unnoticed. Depth
                // 12 takes two bytes a pixel, as 16 does.
                Image src(w, h, bpp);
                src.fillPattern();
                // The lowest bit decides for codes out of range too: -1 is odd and exchanges the
                // axes, -2 is even and does not. The call reports the exchange as its return
                // value, 1 or 0.
                const bool exchanged = code & 1;
                Image dst(exchanged ? h : w, exchanged ? w : h, bpp);
                EXPECT_EQ(QX_BMP_RotateFlip(&src.bmp, code, &dst.bmp), exchanged ? 1 : 0) << code;
                expectRotated(src, dst, code);
            }
}

TEST(RotateFlip, TwoByTwoLetters) {
    // A B / C D as 8-bit values 'A'..'D'.
    const struct {
        int code;
        const char* out;
    } cases[] = {{0, "ABCD"}, {1, "CADB"}, {2, "DCBA"}, {3, "BDAC"}, {4, "BADC"}, {5, "ACBD"}, {6, "CDAB"}, {7, "DBCA"}};
    for (const auto& c : cases) {
        // No spare bytes, so the two rows lie next to each other and the whole picture can be
        // filled and compared as four letters.
        Image src(2, 2, 8, 0), dst(2, 2, 8, 0);
        std::memcpy(src.bmp.data, "ABCD", 4);
        QX_BMP_RotateFlip(&src.bmp, c.code, &dst.bmp);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(dst.bmp.data), 4), c.out) << c.code;
    }
}

TEST(RotateFlip, WidthsAroundTheVectorStepAndTiles) {
    // Codes start at 1 because the plain copy is covered by the small images. Large widths matter
    // for the exchanged codes too, where the source width becomes the number of destination rows.
    for (int bpp : {8, 16, 24, 32})
        for (int w : {1, 15, 16, 17, 33, 1921})
            for (int code = 1; code < 8; ++code) {
                const int h = 35;  // more than one tile of rows
                Image src(w, h, bpp);
                src.fillPattern(static_cast<uint32_t>(code));
                const bool exchanged = code & 1;
                Image dst(exchanged ? h : w, exchanged ? w : h, bpp);
                // A failure ends the test here, before the model is compared with a destination
                // that was never written.
                ASSERT_GE(QX_BMP_RotateFlip(&src.bmp, code, &dst.bmp), 0);
                expectRotated(src, dst, code);
            }
}

TEST(RotateFlip, FailureCodesLeaveTheDestinationAlone) {
    // The source is 4x2, so a quarter turn needs a 2x4 destination and the other codes a 4x2 one.
    // Each failing call departs from that in a single respect.
    Image src(4, 2, 24), tall(2, 4, 24), wide(4, 2, 24), rgba(2, 4, 32);
    src.fillPattern();
    EXPECT_EQ(QX_BMP_RotateFlip(&src.bmp, 1, &tall.bmp), 1);
    const std::vector<uint8_t> before = wide.bytes;
    EXPECT_EQ(QX_BMP_RotateFlip(&src.bmp, 1, &wide.bmp), QX_IMG_ERR_SIZE_MISMATCH);
    EXPECT_EQ(QX_BMP_RotateFlip(&src.bmp, 2, &tall.bmp), QX_IMG_ERR_SIZE_MISMATCH);
    // The size is right for a quarter turn here, so the depth alone causes the refusal.
    EXPECT_EQ(QX_BMP_RotateFlip(&src.bmp, 3, &rgba.bmp), QX_IMG_ERR_DEPTH_MISMATCH);
    EXPECT_EQ(QX_BMP_RotateFlip(nullptr, 0, &wide.bmp), QX_IMG_ERR_NULL);
    EXPECT_EQ(QX_BMP_RotateFlip(&src.bmp, 0, nullptr), QX_IMG_ERR_NULL);
    qx_bitmap_st bad = src.bmp;
    // Four pixels of 3 bytes need 12 bytes a line, so 11 is one too few.
    bad.bytePerLine = 11;
    EXPECT_EQ(QX_BMP_RotateFlip(&bad, 0, &wide.bmp), QX_IMG_ERR_LINE);
    // The copied header still points at the pixels of wide, so a write through it would show in
    // the last comparison. Its end is moved one byte forward, and the last row no longer fits.
    bad = wide.bmp;
    bad.dataEnd -= 1;
    EXPECT_EQ(QX_BMP_RotateFlip(&src.bmp, 0, &bad), QX_IMG_ERR_BUFFER);
    EXPECT_EQ(wide.bytes, before);
}

TEST(RotateFlipCodes, SplitMakeCheck) {
    EXPECT_EQ(QX_IMG_CheckRotateFlip(-1), 0);
    EXPECT_EQ(QX_IMG_CheckRotateFlip(8), 0);
    EXPECT_EQ(QX_IMG_CheckRotateFlip(7), 1);
    EXPECT_EQ(QX_IMG_IsAxisExchanged(5), 1);
    EXPECT_EQ(QX_IMG_IsAxisExchanged(6), 0);
    // Starting at -1 shows that an invalid code writes both outputs. Code 9 gives 0 and 0, not the
    // 1 its low bits would suggest.
    int r = -1, f = -1;
    QX_IMG_SplitRotateFlip(9, &r, &f);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(f, 0);
    QX_IMG_SplitRotateFlip(7, &r, &f);
    EXPECT_EQ(r, 3);
    EXPECT_EQ(f, 1);
    // Mirror 2 counts as mirror 1 plus a half turn and mirror 3 as a half turn alone, so {1, 2} is
    // 1 + 2 turns and a mirror, 3 + 4 = 7, and {0, 3} is 2. Turns above 3 wrap, 5 to 1, but
    // negative turns count as 0, as does an unknown mirror such as 9.
    const struct {
        int rotate, mirror, code;
    } makes[] = {{1, 2, 7}, {0, 3, 2}, {5, 0, 1}, {-1, 0, 0}, {-4, 1, 4}, {-5, 1, 4}, {2, 1, 6}, {3, 9, 3}, {1, 3, 3}};
    for (const auto& m : makes) EXPECT_EQ(QX_IMG_MakeRotateFlip(m.rotate, m.mirror), m.code) << m.rotate << "," << m.mirror;
}

TEST(RotateFlipCodes, CombineAndDifference) {
    EXPECT_EQ(QX_IMG_CalcRotateFlip(3, 2), 1);
    EXPECT_EQ(QX_IMG_CalcRotateFlip(5, 4), 1);
    // The difference takes the turns backwards modulo 4: from 5 to 0 that is 0 - 1 = 3 turns, and
    // the mirror bits differ, which adds 4 and gives 7.
    EXPECT_EQ(QX_IMG_GetRotateFlip(5, 0), 7);
    EXPECT_EQ(QX_IMG_GetRotateFlip(2, 1), 3);
    EXPECT_EQ(QX_IMG_CalcRotateFlip(9, 2), 2);  // an invalid code counts as 0
    for (int a = 0; a < 8; ++a)
        for (int b = 0; b < 8; ++b) {
            // The arithmetic: turns modulo 4, mirrors by exclusive or.
            const int expected = ((a & 3) + (b & 3)) % 4 + 4 * ((a >> 2) ^ (b >> 2));
            EXPECT_EQ(QX_IMG_CalcRotateFlip(a, b), expected) << a << "," << b;
            // The difference from a to b, combined with a again, must give b for all 64 pairs.
            EXPECT_EQ(QX_IMG_CalcRotateFlip(a, QX_IMG_GetRotateFlip(a, b)), b) << a << "," << b;
        }
}

}  // namespace

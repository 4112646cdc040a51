// The bitmap descriptor: bytes-per-line rule, verification codes, allocation, clear, copy, access.
#include <qx/image/bitmap.h>

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <cstdint>
#include <vector>

#include "image_test_util.h"

using image_test::AddressSpaceCap;

namespace {

// expected holds either the line length in bytes or an error code.
struct LineCase {
    int bpp, width, align, expected;
};

TEST(BytePerLine, FollowsTheAlignmentRule) {
    // Pixels are rounded up to whole bytes and the line to a multiple of the alignment, where zero
    // or a negative value means 4. Seven 9-bit pixels take 14 bytes and become 16. The alignment
    // need not be a power of two: 15 bytes at 6 become 18. INT_MAX bytes still fit, while four
    // times INT_MAX / 2 is refused.
    const LineCase cases[] = {
        {24, 3, 0, 12}, {24, 3, 1, 9},  {8, 5, 8, 8},    {12, 3, 0, 8},   {24, 3, -5, 12},
        {32, 3, 2, 12}, {8, 1, 16, 16}, {8, 0, 0, 0},    {16, 7, 1, 14},  {9, 7, 4, 16},
        {8, 5, 3, 6},   {24, 5, 6, 18}, {8, INT_MAX, 1, INT_MAX},
        {8, -1, 0, QX_IMG_ERR_SIZE},    {32, INT_MAX / 2, 0, QX_IMG_ERR_SIZE},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QX_IMG_GetBytePerLine(c.bpp, c.width, c.align), c.expected)
            << c.bpp << " bpp, width " << c.width << ", align " << c.align;
}

TEST(BytePerLine, PixelFormatCodes) {
    EXPECT_EQ(QX_PXF_GetBitPerPixel(QX_PXF_32bppARGB), 32);
    EXPECT_EQ(QX_PXF_GetBitPerPixel(QX_PXF_8bppGray), 8);
    EXPECT_EQ(QX_PXF_GetBitPerPixel(QX_PXF_16bppGray), 16);
    EXPECT_EQ(QX_PXF_GetBitPerPixel(QX_PXF_24bppRGB), 24);
    // An unknown code gives depth 0 and, further down, line length 0, not a negative error.
    EXPECT_EQ(QX_PXF_GetBitPerPixel(0x00001800), 0);
    EXPECT_EQ(QX_PXF_GetBytePerLine(QX_PXF_24bppRGB, 3, 0), 12);
    EXPECT_EQ(QX_PXF_GetBytePerLine(0x00001800, 3, 0), 0);
    for (int bpp : {8, 9, 16, 24, 32}) EXPECT_EQ(QX_IMG_GetBytePerPixel(bpp), (bpp + 7) / 8);
}

qx_bitmap_st described(int w, int h, int bpp, int line, uint8_t* data, int64_t endOffset) {
    qx_bitmap_st b{};
    QX_BMP_SetInfo(&b, w, h, bpp, line, data);
    // Replaces the end that SetInfo computed, so a case can hold an end that does not match its
    // lines.
    b.dataEnd = data + endOffset;
    return b;
}

TEST(Verify, EveryCode) {
    std::vector<uint8_t> buf(1024);
    uint8_t* p = buf.data();
    EXPECT_EQ(QX_BMP_Verify(nullptr), QX_IMG_ERR_NULL);
    struct Case {
        const char* name;
        qx_bitmap_st bmp;
        int expected;
    } cases[] = {
        {"valid", described(4, 3, 24, 12, p, 36), 0},
        {"zero width", described(0, 3, 24, 12, p, 36), QX_IMG_ERR_SIZE},
        {"negative height", described(4, -1, 24, 12, p, 36), QX_IMG_ERR_SIZE},
        {"line one byte short", described(4, 3, 24, 11, p, 33), QX_IMG_ERR_LINE},
        {"end one byte short", described(4, 3, 24, 12, p, 35), QX_IMG_ERR_BUFFER},
        {"end before data", described(4, 3, 24, 12, p + 100, -1), QX_IMG_ERR_BUFFER},
        {"null data, size query", described(256, 6, 32, 1024, nullptr, 6144), 0},
        {"line not even positive", described(4, 3, 8, -4, p, 0), QX_IMG_ERR_LINE},
    };
    for (const auto& c : cases) EXPECT_EQ(QX_BMP_Verify(&c.bmp), c.expected) << c.name;
}

TEST(Verify, AcceptedDepths) {
    std::vector<uint8_t> buf(64);
    // Two pixels of up to four bytes fit in the 8-byte line, so depth alone decides here.
    for (int bpp : {8, 9, 12, 15, 16, 24, 32}) {
        qx_bitmap_st b{};
        QX_BMP_SetInfo(&b, 2, 2, bpp, 8, buf.data());
        EXPECT_EQ(QX_BMP_Verify(&b), 0) << bpp;
    }
    // At 33 and 48 bits the 8-byte line would be too short as well. The format code shows that
    // depth is checked before the line length.
    for (int bpp : {0, 1, 4, 7, 17, 23, 31, 33, 48}) {
        qx_bitmap_st b{};
        QX_BMP_SetInfo(&b, 2, 2, bpp, 8, buf.data());
        EXPECT_EQ(QX_BMP_Verify(&b), QX_IMG_ERR_FORMAT) << bpp;
    }
}

TEST(SetInfo, StoresAndComputesEnd) {
    uint8_t buf[100];
    qx_bitmap_st b{};
    EXPECT_EQ(QX_BMP_SetInfo(nullptr, 1, 1, 8, 4, buf), QX_IMG_ERR_NULL);
    // The line length is stored as given, without alignment, and the end is 5 * 7 = 35.
    EXPECT_EQ(QX_BMP_SetInfo(&b, 3, 5, 8, 7, buf), 0);
    EXPECT_EQ(b.width, 3);
    EXPECT_EQ(b.height, 5);
    EXPECT_EQ(b.bitPerPixel, 8);
    EXPECT_EQ(b.bytePerLine, 7);
    EXPECT_EQ(b.data, buf);
    EXPECT_EQ(b.dataEnd, buf + 35);

    EXPECT_EQ(QX_BMP_SetInfo2(nullptr, 1, 1, QX_PXF_8bppGray, 0, buf), QX_IMG_ERR_NULL);
    EXPECT_EQ(QX_BMP_SetInfo2(&b, 3, 2, QX_PXF_24bppRGB, 0, buf), 0);
    EXPECT_EQ(b.bitPerPixel, 24);
    EXPECT_EQ(b.bytePerLine, 12);
    EXPECT_EQ(b.dataEnd, buf + 24);
    // The unknown code is not reported: the call succeeds and leaves depth and line length at 0.
    EXPECT_EQ(QX_BMP_SetInfo2(&b, 3, 2, 0x00001800, 0, buf), 0);
    EXPECT_EQ(b.bitPerPixel, 0);
    EXPECT_EQ(b.bytePerLine, 0);

    EXPECT_EQ(QX_BMP_SetData(nullptr, buf), QX_IMG_ERR_NULL);
    QX_BMP_SetInfo(&b, 3, 5, 8, 4, buf);
    // The end moves along with the data: 10 + 5 * 4 = 30.
    EXPECT_EQ(QX_BMP_SetData(&b, buf + 10), 0);
    EXPECT_EQ(b.data, buf + 10);
    EXPECT_EQ(b.dataEnd, buf + 30);
}

TEST(Alloc, SizeQueryReuseAndReplace) {
    // Without a descriptor the call only answers the size, 2 * 12 = 24, and allocates nothing.
    EXPECT_EQ(QX_BMP_Alloc(nullptr, 3, 2, 24, 0), 24);
    qx_bitmap_st b{};
    ASSERT_EQ(QX_BMP_Alloc(&b, 3, 2, 24, 0), 24);
    EXPECT_EQ(b.bytePerLine, 12);
    EXPECT_EQ(b.dataEnd, b.data + 24);
    EXPECT_EQ(QX_BMP_Verify(&b), 0);
    uint8_t* first = b.data;
    // Same geometry: nothing changes, even with another alignment.
    EXPECT_EQ(QX_BMP_Alloc(&b, 3, 2, 24, 1), 0);
    EXPECT_EQ(b.data, first);
    EXPECT_EQ(b.bytePerLine, 12);
    // New geometry: a new buffer of the new size.
    EXPECT_EQ(QX_BMP_Alloc(&b, 5, 4, 8, 1), 20);
    EXPECT_EQ(b.width, 5);
    EXPECT_EQ(b.bytePerLine, 5);
    EXPECT_EQ(QX_BMP_Clear(&b, 7), 0);
    QX_BMP_Free(&b);
    const qx_bitmap_st empty{};
    // Free zeroes the whole descriptor, so no stale pointer or size is left behind.
    EXPECT_EQ(0, std::memcmp(&b, &empty, sizeof b));
    QX_BMP_Free(nullptr);  // ignored
}

TEST(Alloc, RefusesImpossibleSizes) {
    qx_bitmap_st b{};
    EXPECT_EQ(QX_BMP_Alloc(&b, -1, 2, 8, 0), QX_IMG_ERR_SIZE);
    EXPECT_EQ(QX_BMP_Alloc(&b, 2, -1, 8, 0), QX_IMG_ERR_SIZE);
    EXPECT_EQ(QX_BMP_Alloc(&b, 65536, 65536, 32, 0), QX_IMG_ERR_SIZE);
    // 2^32 bytes would wrap to 0 in 32 bits. The size query makes the same check as a real
    // allocation.
    EXPECT_EQ(QX_BMP_Alloc(nullptr, 65536, 65536, 8, 0), QX_IMG_ERR_SIZE);
    EXPECT_EQ(b.data, nullptr);
}

TEST(Alloc, ReportsExhaustedMemoryAndLeavesTheDescriptorEmpty) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "sanitizer allocators abort instead of failing";
#else
    qx_bitmap_st b{};
    ASSERT_EQ(QX_BMP_Alloc(&b, 4, 4, 8, 0), 16);
    // Cap the address space a little above what the process uses, so a 1.5 GiB buffer cannot be had.
    AddressSpaceCap cap(256 << 20);
    // A valid size of 1610612736 bytes, below INT_MAX. The old 16-byte buffer is not kept when the
    // new one cannot be had.
    const int r = QX_BMP_Alloc(&b, 1 << 15, 3 << 14, 8, 1);
    EXPECT_EQ(r, QX_IMG_ERR_NOMEM);
    EXPECT_EQ(b.data, nullptr);
    EXPECT_EQ(b.width, 0);
    QX_BMP_Free(&b);
#endif
}

TEST(Clear, MultiByteValuesAndSpareBytes) {
    // pixel lists the expected bytes in memory order, lowest byte of the value first. Bytes beyond
    // the pixel size are dropped, so 0x1FF becomes FF at 8 bits. At 12 bits both bytes are written
    // without masking.
    struct Case {
        int bpp;
        uint32_t value;
        std::vector<uint8_t> pixel;
    } cases[] = {
        {8, 0x1FF, {0xFF}},
        {12, 0xABCD1234, {0x34, 0x12}},
        {16, 0x0000BEEF, {0xEF, 0xBE}},
        {24, 0x00112233, {0x33, 0x22, 0x11}},
        {32, 0x80112233, {0x33, 0x22, 0x11, 0x80}},
    };
    for (const auto& c : cases) {
        // Three spare bytes end each line, which gives uneven lengths such as 5 * 3 + 3 = 18.
        const int width = 5, height = 3, bpp = QX_IMG_GetBytePerPixel(c.bpp), line = width * bpp + 3;
        std::vector<uint8_t> buf(static_cast<size_t>(line) * height, 0x5A);
        qx_bitmap_st b{};
        QX_BMP_SetInfo(&b, width, height, c.bpp, line, buf.data());
        ASSERT_EQ(QX_BMP_Clear(&b, c.value), 0);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x)
                for (int k = 0; k < bpp; ++k)
                    EXPECT_EQ(buf[y * line + x * bpp + k], c.pixel[k]) << c.bpp << " bpp at " << x << "," << y;
            // In a clipped view these bytes are pixels of the surrounding image, so clearing them
            // would damage it.
            for (int k = width * bpp; k < line; ++k) EXPECT_EQ(buf[y * line + k], 0x5A) << "spare byte touched";
        }
    }
    EXPECT_EQ(QX_BMP_Clear(nullptr, 0), QX_IMG_ERR_NULL);
    qx_bitmap_st bad{};
    EXPECT_EQ(QX_BMP_Clear(&bad, 0), QX_IMG_ERR_SIZE);
    qx_bitmap_st sizeOnly{};
    QX_BMP_SetInfo(&sizeOnly, 4, 4, 8, 4, nullptr);
    EXPECT_EQ(QX_BMP_Verify(&sizeOnly), 0);
    EXPECT_EQ(QX_BMP_Clear(&sizeOnly, 0), QX_IMG_ERR_NULL);  // verifies, but there are no pixels
}

TEST(Copy0, CopiesTheCommonWidth) {
    qx_bitmap_st src{}, dst{};
    // The source line is 30 bytes padded to 32 and the target line is 18, so the copy has to
    // advance each side by its own length.
    ASSERT_GT(QX_BMP_Alloc(&src, 10, 2, 24, 0), 0);
    ASSERT_GT(QX_BMP_Alloc(&dst, 6, 2, 24, 1), 0);
    for (int i = 0; i < src.bytePerLine * 2; ++i) src.data[i] = static_cast<uint8_t>(i);
    QX_BMP_Clear(&dst, 0);
    ASSERT_EQ(QX_BMP_Copy0(&src, &dst), 0);
    // The narrower target sets the width: 6 pixels * 3 bytes = 18.
    for (int y = 0; y < 2; ++y)
        for (int k = 0; k < 18; ++k) EXPECT_EQ(dst.data[y * 18 + k], src.data[y * src.bytePerLine + k]);
    QX_BMP_Free(&src);
    QX_BMP_Free(&dst);
}

TEST(Copy0, FailureCodes) {
    qx_bitmap_st rgb{}, rgba{}, shortRgb{}, bad{};
    QX_BMP_Alloc(&rgb, 4, 4, 24, 0);
    QX_BMP_Alloc(&rgba, 4, 4, 32, 0);
    QX_BMP_Alloc(&shortRgb, 4, 3, 24, 0);
    EXPECT_EQ(QX_BMP_Copy0(nullptr, &rgb), QX_IMG_ERR_NULL);
    EXPECT_EQ(QX_BMP_Copy0(&rgb, nullptr), QX_IMG_ERR_NULL);
    EXPECT_EQ(QX_BMP_Copy0(&bad, &rgb), QX_IMG_ERR_SIZE);
    EXPECT_EQ(QX_BMP_Copy0(&rgb, &rgba), QX_IMG_ERR_FORMAT);
    // Width is cut to fit but height is not: four source rows do not go into three. The reverse is
    // accepted.
    EXPECT_EQ(QX_BMP_Copy0(&rgb, &shortRgb), QX_IMG_ERR_SIZE_MISMATCH);
    EXPECT_EQ(QX_BMP_Copy0(&shortRgb, &rgb), 0);
    QX_BMP_Free(&rgb);
    QX_BMP_Free(&rgba);
    QX_BMP_Free(&shortRgb);
}

TEST(GetData, AddressesInsideTheBlockOnly) {
    uint8_t buf[64];
    qx_bitmap_st tight{}, spare{};
    // Both blocks have 12-byte lines and 36 bytes in total. The first fills its lines and the
    // second leaves three bytes spare.
    QX_BMP_SetInfo(&tight, 4, 3, 24, 12, buf);
    QX_BMP_SetInfo(&spare, 3, 3, 24, 12, buf);
    EXPECT_EQ(QX_BMP_GetData(&tight, 0, 0), buf);
    // Two lines of 12 bytes plus one pixel of 3 make 27.
    EXPECT_EQ(QX_BMP_GetData(&tight, 1, 2), buf + 27);
    // The offset 24 + 12 = 36 is the end of the block, so there is nothing to point at.
    EXPECT_EQ(QX_BMP_GetData(&tight, 4, 2), nullptr);  // x = width on the last row
    // Here 24 + 9 = 33 is still below 36. The block's end is the bound, not the width.
    EXPECT_EQ(QX_BMP_GetData(&spare, 3, 2), buf + 33);  // into the spare bytes
    EXPECT_EQ(QX_BMP_GetData(&tight, 4, 0), buf + 12);  // a column past the row is the next row
    EXPECT_EQ(QX_BMP_GetData(&tight, -1, 0), nullptr);
    EXPECT_EQ(QX_BMP_GetData(&tight, 0, 3), nullptr);
    // 12 * INT_MAX + 3 * INT_MAX overflows an int, so the offset has to be computed wider or it
    // could wrap back into the block.
    EXPECT_EQ(QX_BMP_GetData(&tight, INT_MAX, INT_MAX), nullptr);
    EXPECT_EQ(QX_BMP_GetData(nullptr, 0, 0), nullptr);
}

}  // namespace

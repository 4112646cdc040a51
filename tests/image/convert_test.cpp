// Pixel-format conversion, plateau equalisation and palettes against models written out here.
#include <qx/image/convert.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <thread>

#include "image_test_util.h"

using image_test::Image;

namespace {

// Depths 9 to 16 take the 16-bit word paths of the models; 8 does not.
bool isWord(int bpp) { return bpp >= 9 && bpp <= 16; }

// Expected destination pixel for an 8-, 24- or 32-bit source pixel.
uint32_t modelConvert(int sbpp, uint32_t s, int dbpp) {
    // Must come first: the branches below assume that the depths differ, and 8 to 8 would
    // otherwise get an alpha byte.
    if (sbpp == dbpp) return s;
    if (sbpp == 8) {
        // The shift is 8 for every word depth, so the result is not scaled to the depth: 200
        // becomes 51200 even for a 10-bit destination.
        if (isWord(dbpp)) return s << 8;
        // The multiplication repeats the gray value in all three channels, 0xC8 to 0xC8C8C8; a
        // 32-bit pixel also gets alpha 255.
        return dbpp == 24 ? s * 0x010101u : 0xFF000000u | s * 0x010101u;
    }
    if (dbpp == 24) return s & 0xFFFFFF;                // 32 to 24: alpha dropped
    if (dbpp == 32) return 0xFF000000u | (s & 0xFFFFFF);  // 24 to 32: alpha 255
    const int b = s & 0xFF, g = (s >> 8) & 0xFF, r = (s >> 16) & 0xFF;
    // Blue sits in the lowest byte. The result is truncated afterwards, so float type and grouping
    // matter: another order of additions may round to the other side of a whole number.
    const float y = (r * 0.2126f + g * 0.7152f) + b * 0.0722f;
    // Word destinations scale by 255, not 257, so white gives 255 * 255 = 65025 and not 65535.
    return static_cast<uint32_t>(static_cast<int>(isWord(dbpp) ? y * 255.0f : y));
}

TEST(Convert, EveryPairOfByteDepths) {
    // Word depths are missing as sources because converting down from them goes through plateau
    // equalisation, which the Equalise tests cover.
    for (int sbpp : {8, 24, 32})
        for (int dbpp : {8, 12, 16, 24, 32}) {
            // The sizes differ in both directions, so only the common 5x3 area is converted: the
            // last source row is dropped, and columns 5 and 6 of the destination must keep their
            // 0xEE fill.
            Image src(5, 4, sbpp), dst(7, 3, dbpp);
            src.fillPattern();
            ASSERT_EQ(QX_BMP_Convert(&src.bmp, &dst.bmp), 0) << sbpp << "->" << dbpp;
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < 7; ++x) {
                    const uint32_t expected = x < 5 ? modelConvert(sbpp, src.pixel(x, y), dbpp)
                                                    : 0xEEEEEEEEu & image_test::pixelMask(dbpp);  // outside
                    ASSERT_EQ(dst.pixel(x, y), expected) << sbpp << "->" << dbpp << " at " << x << "," << y;
                }
            EXPECT_TRUE(dst.spareBytesIntact());
        }
}

TEST(Convert, SpotValues) {
    // Literal results that do not depend on modelConvert. Pure red gives 255 * 0.2126 = 54.2, cut
    // to 54; green gives 182 and blue 18, which shows both the weights and the channel order.
    const struct {
        int sbpp;
        uint32_t s;
        int dbpp;
        uint32_t expected;
    } cases[] = {
        {8, 200, 24, 0xC8C8C8},      {8, 200, 32, 0xFFC8C8C8}, {8, 200, 16, 0xC800}, {8, 200, 10, 0xC800},
        {24, 0xFFFFFF, 8, 255},      {24, 0xFFFFFF, 16, 65025}, {24, 0xFF0000, 8, 54}, {24, 0x00FF00, 8, 182},
        {24, 0x0000FF, 8, 18},       {32, 0x80FFFFFF, 8, 255},  {32, 0x80123456, 24, 0x123456},
        {24, 0x123456, 32, 0xFF123456}, {24, 0x0000FF, 24, 0x0000FF},
        {32, 0x00FF0000, 12, static_cast<uint32_t>(static_cast<int>(255 * 0.2126f * 255.0f))},
        {24, 0xFF0000, 32, 0xFFFF0000},
    };
    for (const auto& c : cases) {
        Image src(1, 1, c.sbpp), dst(1, 1, c.dbpp);
        src.set(0, 0, c.s);
        ASSERT_EQ(QX_BMP_Convert(&src.bmp, &dst.bmp), 0);
        EXPECT_EQ(dst.pixel(0, 0), c.expected) << c.sbpp << "->" << c.dbpp << " of " << std::hex << c.s;
    }
    // The gray conversion also accepts colour destinations: red becomes 54, repeated in each
    // channel, with alpha 255 at 32 bits.
    Image src(1, 1, 24), gray24(1, 1, 24), gray32(1, 1, 32);
    src.set(0, 0, 0xFF0000);
    EXPECT_EQ(QX_BMP_ConvertRgbToGray(&src.bmp, &gray24.bmp), 0);
    EXPECT_EQ(gray24.pixel(0, 0), 54u * 0x010101u);
    EXPECT_EQ(QX_BMP_ConvertRgbToGray(&src.bmp, &gray32.bmp), 0);
    EXPECT_EQ(gray32.pixel(0, 0), 0xFF000000u | 54u * 0x010101u);
}

TEST(Convert, FailureCodes) {
    Image rgb(4, 4, 24), gray(4, 4, 8), word(4, 4, 16), word12(4, 4, 12);
    EXPECT_EQ(QX_BMP_Convert(nullptr, &gray.bmp), QX_IMG_ERR_NULL);
    EXPECT_EQ(QX_BMP_Convert(&rgb.bmp, nullptr), QX_IMG_ERR_NULL);
    // A copy of the descriptor that still refers to rgb's pixels, so the depth of 7 is the only
    // thing to refuse.
    qx_bitmap_st bad = rgb.bmp;
    bad.bitPerPixel = 7;
    EXPECT_EQ(QX_BMP_Convert(&bad, &gray.bmp), QX_IMG_ERR_FORMAT);
    EXPECT_EQ(QX_BMP_Convert(&word12.bmp, &word.bmp), QX_IMG_ERR_FORMAT);  // more bits out than in
    EXPECT_EQ(QX_BMP_ConvertRgbToGray(&gray.bmp, &rgb.bmp), QX_IMG_ERR_FORMAT);
    EXPECT_EQ(QX_BMP_ConvertRgbToGray(&rgb.bmp, nullptr), QX_IMG_ERR_NULL);
    // Here the descriptor exists but its pixels do not, and the same null code is expected.
    qx_bitmap_st noPixels = gray.bmp;
    QX_BMP_SetData(&noPixels, nullptr);
    EXPECT_EQ(QX_BMP_Convert(&rgb.bmp, &noPixels), QX_IMG_ERR_NULL);
}

// Plateau equalisation written out level by level.
std::vector<uint32_t> modelTable(const Image& src, int w, int h, int dbpp, int plateau, const uint32_t* palette) {
    // One table entry per level the depth can express, 1024 for 10 bits. The masks with n - 1 keep
    // stray higher bits of a word from indexing past the end.
    const uint32_t n = 1u << src.bmp.bitPerPixel;
    std::vector<int64_t> count(n, 0);
    // Only the w by h area common to source and destination is counted; pixels outside it must not
    // influence the table.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) ++count[src.pixel(x, y) & (n - 1)];
    int64_t total = 0;
    // Clips each count in place and sums the clipped values, so total is the sum after the
    // plateau. Two levels of 20 pixels with plateau 10 give a total of 20.
    for (auto& c : count) total += c = std::min<int64_t>(c, plateau);
    std::vector<uint32_t> table(n);
    int64_t d = 0;
    for (uint32_t i = 0; i < n; ++i) {
        // Level 0 never enters the running sum although it stays in total. An all-black image
        // therefore maps to 0 instead of 255.
        if (i > 0) d += count[i];
        // Integer division rounds down. The total is above zero as long as the area is not empty
        // and the plateau is at least 1.
        const int64_t v = std::min<int64_t>(d * 255 / total, 255);
        // A palette takes precedence over the depth cases; v lies in 0 to 255 and so fits a
        // 256-entry palette.
        if (palette) table[i] = palette[v];
        else if (isWord(dbpp)) {
            // Computed from d rather than from v, which would leave at most 256 distinct results.
            // Half of the total at 12 bits gives 4095 / 2, cut to 2047.
            const int64_t top = (int64_t{1} << dbpp) - 1;
            table[i] = static_cast<uint32_t>(std::min(d * top / total, top));
        } else if (dbpp == 8) table[i] = static_cast<uint32_t>(v);
        else table[i] = 0xFF000000u | static_cast<uint32_t>(v) * 0x010101u;
    }
    return table;
}

TEST(Equalise, AgainstTheModelForEveryDestination) {
    for (int sbpp : {10, 14, 16})
        for (int dbpp : {8, 9, 12, 24, 32}) {
            // A word destination must have fewer bits than the source: 10 to 9 runs, 10 to 12 is
            // skipped.
            if (isWord(dbpp) && dbpp >= sbpp) continue;
            // The common area is 30x21, so source columns 30 to 36 are ignored and destination
            // rows 21 to 24 stay untouched.
            Image src(37, 21, sbpp), dst(30, 25, dbpp);
            src.fillPattern(static_cast<uint32_t>(sbpp));
            // 500 fits even the 10-bit source, whose highest level is 1023.
            for (int x = 0; x < 37; ++x) src.set(x, 3, 500);  // one crowded level, clipped by the plateau
            // Plateau 1 reduces the histogram to which levels occur, 10 cuts the crowded level,
            // and 1000 clips nothing, since the area has just 630 pixels.
            for (int plateau : {1, 10, 1000}) {
                ASSERT_EQ(QX_BMP_Convert2BppTo(&src.bmp, &dst.bmp, plateau, 0), 0) << sbpp << "->" << dbpp;
                const auto table = modelTable(src, 30, 21, dbpp, plateau, nullptr);
                for (int y = 0; y < 25; ++y)
                    for (int x = 0; x < 30; ++x) {
                        // The lookup drops bits above the source depth just as the histogram does;
                        // pixelMask then removes the table's alpha for a 24-bit destination.
                        const uint32_t expected =
                            y < 21 ? table[src.pixel(x, y) & ((1u << sbpp) - 1)] & image_test::pixelMask(dbpp)
                                   : 0xEEEEEEEEu & image_test::pixelMask(dbpp);
                        ASSERT_EQ(dst.pixel(x, y), expected) << sbpp << "->" << dbpp << " plateau " << plateau;
                    }
                EXPECT_TRUE(dst.spareBytesIntact());
            }
        }
}

TEST(Equalise, UniformAndTwoLevelImages) {
    // Each level's count is clipped to 10. For 300 and 9000 the total is 20, so they map to 10 *
    // 255 / 20 = 127 and 20 * 255 / 20 = 255. A uniform 700 reaches the full total, hence 255,
    // while a uniform 0 is left out of the sum and stays 0.
    const struct {
        uint32_t a, b;
        uint8_t ea, eb;
    } cases[] = {{700, 700, 255, 255}, {0, 0, 0, 0}, {300, 9000, 127, 255}};
    for (const auto& c : cases) {
        Image src(10, 4, 16), dst(10, 4, 8);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 10; ++x) src.set(x, y, y < 2 ? c.a : c.b);
        ASSERT_EQ(QX_BMP_Convert(&src.bmp, &dst.bmp), 0);  // plateau 10
        EXPECT_EQ(dst.pixel(0, 0), c.ea) << c.a;
        EXPECT_EQ(dst.pixel(0, 3), c.eb) << c.b;
    }
}

TEST(Equalise, ReportsExhaustedWorkingMemory) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "sanitizer allocators abort instead of failing";
#else
    Image src(64, 8, 16), dst(64, 8, 8);
    src.fillPattern();
    const std::vector<uint8_t> before = dst.bytes;
    // Declared outside the block so that the checks, which may allocate memory themselves, run
    // after the cap has been lifted.
    int status = 0;
    {
        image_test::AddressSpaceCap cap(64 << 10);  // far less than the 1 MiB of sub-histograms
        status = QX_BMP_Convert(&src.bmp, &dst.bmp);
    }
    EXPECT_EQ(status, QX_IMG_ERR_NOMEM);
    // The failure must be found before the first destination byte is written.
    EXPECT_EQ(dst.bytes, before);
    EXPECT_EQ(QX_BMP_Convert(&src.bmp, &dst.bmp), 0);  // and works again once memory is there
#endif
}

TEST(Equalise, PalettesAndFailureCodes) {
    Image src(16, 8, 16), rgb(16, 8, 24), gray(16, 8, 8), word(16, 8, 16);
    src.fillPattern();
    ASSERT_EQ(QX_BMP_Convert2BppTo(&src.bmp, &rgb.bmp, 10, QX_PALETTE_SPECTRAL), 0);
    // The model gets the library's own spectral table, so this checks the choice of index and not
    // the colours; BuiltInTables checks those.
    auto table = modelTable(src, 16, 8, 24, 10, QX_BMP_GetPalette(QX_PALETTE_SPECTRAL, nullptr, 256));
    for (int x = 0; x < 16; ++x) EXPECT_EQ(rgb.pixel(x, 5), table[src.pixel(x, 5)] & 0xFFFFFF);

    // The last argument also takes the address of a caller's 256 entries, passed as an integer. A
    // zero first entry asks for the array to be filled, so own is changed by the call and the
    // picture must match the built-in palette.
    std::vector<uint32_t> own(256, 0);  // first entry 0: filled with the spectral palette first
    ASSERT_EQ(QX_BMP_Convert2BppTo(&src.bmp, &rgb.bmp, 10, reinterpret_cast<uintptr_t>(own.data())), 0);
    EXPECT_EQ(own[0], 0xFF8200B4u);
    for (int x = 0; x < 16; ++x) EXPECT_EQ(rgb.pixel(x, 5), table[src.pixel(x, 5)] & 0xFFFFFF);

    // Four refusals with one code but different causes: 16 to 16 bits is no reduction, a palette
    // needs a colour destination, the source must be a word depth, and a plateau of 0 would clip
    // the whole histogram away.
    EXPECT_EQ(QX_BMP_Convert2BppTo(&src.bmp, &word.bmp, 10, 0), QX_IMG_ERR_FORMAT);
    EXPECT_EQ(QX_BMP_Convert2BppTo(&src.bmp, &gray.bmp, 10, 3), QX_IMG_ERR_FORMAT);
    EXPECT_EQ(QX_BMP_Convert2BppTo(&gray.bmp, &rgb.bmp, 10, 0), QX_IMG_ERR_FORMAT);
    EXPECT_EQ(QX_BMP_Convert2BppTo(&src.bmp, &gray.bmp, 0, 0), QX_IMG_ERR_FORMAT);
    EXPECT_EQ(QX_BMP_Convert2BppTo(nullptr, &gray.bmp, 10, 0), QX_IMG_ERR_NULL);
    EXPECT_EQ(QX_BMP_Convert2BppTo(&src.bmp, nullptr, 10, 0), QX_IMG_ERR_NULL);
    EXPECT_EQ(QX_Convert16bppTo8bppGray_Plateau(&src.bmp, &gray.bmp, 10), 0);
}

// The kinds come in pairs: 1, 3 and 5 run upwards, and 2, 4 and 6 hold the same colours in
// reverse.
TEST(Palette, BuiltInTables) {
    const uint32_t* gray = QX_BMP_GetPalette(1, nullptr, 256);
    ASSERT_NE(gray, nullptr);
    EXPECT_EQ(QX_BMP_GetPalette(1, nullptr, 256), gray);  // the internal table, every time
    const uint32_t* grayDown = QX_BMP_GetPalette(2, nullptr, 256);
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(gray[i], 0xFF000000u | static_cast<uint32_t>(i) * 0x010101u);
        EXPECT_EQ(grayDown[i], gray[255 - i]);
    }
    const uint32_t* spectral = QX_BMP_GetPalette(3, nullptr, 256);
    EXPECT_EQ(spectral[0], 0xFF8200B4u);
    EXPECT_EQ(spectral[128], 0xFF59FF00u);
    EXPECT_EQ(spectral[255], 0xFF670000u);
    // Each quarter of 256 entries moves one channel: blue to cyan, to green, to yellow, to red.
    // The last entry still has green at 1, because the step that would reach pure red is number
    // 1024.
    const uint32_t* rainbow = QX_BMP_GetPalette(5, nullptr, 1024);
    EXPECT_EQ(rainbow[0], 0xFF0000FFu);
    EXPECT_EQ(rainbow[256], 0xFF00FFFFu);
    EXPECT_EQ(rainbow[512], 0xFF00FF00u);
    EXPECT_EQ(rainbow[768], 0xFFFFFF00u);
    EXPECT_EQ(rainbow[1023], 0xFFFF0100u);
    const uint32_t* rainbow256 = QX_BMP_GetPalette(5, nullptr, 256);
    // Scaling by 1023 / 255 reaches both ends of the large table: k = 1 reads entry 4 and k = 255
    // reads entry 1023.
    for (int k = 0; k < 256; ++k) EXPECT_EQ(rainbow256[k], rainbow[k * 1023 / 255]);
    const uint32_t* rainbowDown = QX_BMP_GetPalette(6, nullptr, 1024);
    for (int k = 0; k < 256; ++k) EXPECT_EQ(QX_BMP_GetPalette(6, nullptr, 256)[k], rainbowDown[k * 1023 / 255]);
    // The rainbow pair is not mirrored at 256 entries, because rounding down is not symmetric: for
    // k = 1 the falling table takes rainbow[1019], while the mirrored rising one would take
    // rainbow[1018].
    for (auto [kind, count] : {std::pair{3, 256}, std::pair{3, 1024}, std::pair{5, 1024}}) {
        const uint32_t* up = QX_BMP_GetPalette(kind, nullptr, count);
        const uint32_t* down = QX_BMP_GetPalette(kind + 1, nullptr, count);
        for (int i = 0; i < count; ++i) ASSERT_EQ(down[i], up[count - 1 - i]) << kind << " " << count;
    }
    for (int kind = 1; kind <= 6; ++kind)
        for (int i = 0; i < 256; ++i) ASSERT_EQ(QX_BMP_GetPalette(kind, nullptr, 256)[i] >> 24, 0xFFu);
}

TEST(Palette, FirstUseFromManyThreads) {
    // Each test runs in a process of its own, so the tables are built here, by all threads at once.
    std::vector<std::thread> threads;
    // Sized before the threads start and never resized, so each thread writes its own element
    // without a lock.
    std::vector<const uint32_t*> seen(8);
    // 3 + t % 4 gives kinds 3 to 6, so two threads compete for each table. Both must get the
    // pointer that later calls return.
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&seen, t] { seen[t] = QX_BMP_GetPalette(3 + t % 4, nullptr, 1024); });
    for (auto& th : threads) th.join();
    for (int t = 0; t < 8; ++t) EXPECT_EQ(seen[t], QX_BMP_GetPalette(3 + t % 4, nullptr, 1024));
    EXPECT_EQ(QX_BMP_GetPalette(5, nullptr, 1024)[1023], 0xFFFF0100u);
    EXPECT_EQ(QX_BMP_GetPalette(4, nullptr, 1024)[1023], QX_BMP_GetPalette(3, nullptr, 1024)[0]);
}

TEST(Palette, CopiesSamplesAndOtherCounts) {
    // The 7s are a marker: an unknown kind returns the caller's buffer without writing to it.
    std::vector<uint32_t> out(1024, 7);
    EXPECT_EQ(QX_BMP_GetPalette(7, out.data(), 256), out.data());
    EXPECT_EQ(out[0], 7u);
    // Without a buffer only an internal table can be returned, so a kind or count that has none
    // gives null.
    EXPECT_EQ(QX_BMP_GetPalette(0, nullptr, 256), nullptr);
    EXPECT_EQ(QX_BMP_GetPalette(1, nullptr, 1024), nullptr);  // gray has no 1024 table
    EXPECT_EQ(QX_BMP_GetPalette(3, nullptr, 100), nullptr);
    EXPECT_EQ(QX_BMP_GetPalette(3, out.data(), 0), out.data());

    EXPECT_EQ(QX_BMP_GetPalette(4, out.data(), 256), out.data());
    EXPECT_EQ(out[255], 0xFF8200B4u);
    QX_BMP_GetPalette(1, out.data(), 100);
    // For other counts the divisor is the count itself, so the last table entry is not reached:
    // entry 99 of 100 reads gray 252.
    for (int i = 0; i < 100; ++i) EXPECT_EQ(out[i], QX_BMP_GetPalette(1, nullptr, 256)[i * 255 / 100]);
    QX_BMP_GetPalette(6, out.data(), 300);
    // Sampled from the 1024-entry table, not the 256-entry one; entry 299 of 300 reads position
    // 1019.
    for (int i = 0; i < 300; ++i) EXPECT_EQ(out[i], QX_BMP_GetPalette(6, nullptr, 1024)[i * 1023 / 300]);
    QX_BMP_GetPalette(3, out.data(), 100);
    EXPECT_EQ(out[0], 0xFF8200B4u);  // 400 nm whatever the count
    EXPECT_EQ(out[99] & 0xFFFF, 0u);  // near 780 nm: red only
}

TEST(Palette, MakePalettes) {
    // An empty descriptor turns the call into a size query: it fills in the layout for six rows of
    // 256 pixels and leaves data null, so dataEnd holds the byte count, 6 * 1024 = 6144.
    qx_bitmap_st query{};
    ASSERT_EQ(QX_BMP_MakePalettes(&query), 0);
    EXPECT_EQ(query.width, 256);
    EXPECT_EQ(query.height, 6);
    EXPECT_EQ(query.bitPerPixel, 32);
    EXPECT_EQ(query.bytePerLine, 1024);
    EXPECT_EQ(query.data, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(query.dataEnd), 6144u);
    EXPECT_EQ(QX_BMP_MakePalettes(nullptr), QX_IMG_ERR_NULL);

    Image bar(256, 6, 32, 0);
    ASSERT_EQ(QX_BMP_MakePalettes(&bar.bmp), 0);
    // Palette kinds start at 1 and rows at 0, so kind k is in row k - 1.
    for (int k = 1; k <= 6; ++k)
        for (int x = 0; x < 256; ++x) ASSERT_EQ(bar.pixel(x, k - 1), QX_BMP_GetPalette(k, nullptr, 256)[x]);

    Image few(100, 4, 32);  // four rows get four palettes, nothing beyond
    ASSERT_EQ(QX_BMP_MakePalettes(&few.bmp), 0);
    std::vector<uint32_t> expected(100);
    QX_BMP_GetPalette(4, expected.data(), 100);
    for (int x = 0; x < 100; ++x) ASSERT_EQ(few.pixel(x, 3), expected[x]);
    EXPECT_TRUE(few.spareBytesIntact());
    Image rgb(256, 6, 24);
    EXPECT_EQ(QX_BMP_MakePalettes(&rgb.bmp), QX_IMG_ERR_FORMAT);
}

TEST(IndexToColor, PaintsSamples) {
    // 65536 entries cover any 16-bit word. The multiplier scatters the colours so that an index
    // off by one shows up as a different colour.
    std::vector<uint32_t> palette(65536);
    for (size_t i = 0; i < palette.size(); ++i) palette[i] = 0xFF000000u | static_cast<uint32_t>(i * 2654435761u >> 8);
    for (int sbpp : {8, 12, 16})
        for (int dbpp : {24, 32}) {
            Image src(9, 3, sbpp), dst(9, 3, dbpp);
            src.fillPattern();
            ASSERT_EQ(QX_BMP_IndexToColor(&src.bmp, &dst.bmp, palette.data()), 0);
            for (int x = 0; x < 9; ++x)
                EXPECT_EQ(dst.pixel(x, 2), palette[src.pixel(x, 2)] & image_test::pixelMask(dbpp));
        }
    Image src(4, 1, 16), dst(4, 1, 32);
    // The samples sit on and just outside the limits 10 and 20. Both limits belong to the range,
    // and the index counts from the lower one, so 10 reads palette[0] and 20 reads palette[10]; 9
    // and 21 get the two outside colours.
    const uint32_t samples[] = {9, 10, 20, 21};
    for (int x = 0; x < 4; ++x) src.set(x, 0, samples[x]);
    ASSERT_EQ(QX_BMP_IndexToColor2(&src.bmp, &dst.bmp, 10, 20, palette.data(), 0xFF111111, 0xFF222222), 0);
    EXPECT_EQ(dst.pixel(0, 0), 0xFF111111u);
    EXPECT_EQ(dst.pixel(1, 0), palette[0]);
    EXPECT_EQ(dst.pixel(2, 0), palette[10]);
    EXPECT_EQ(dst.pixel(3, 0), 0xFF222222u);

    Image rgb(4, 1, 24), word(4, 1, 16);
    // Indexes must come from a depth of 8 to 16 bits and colours must go to 24 or 32; each of
    // these calls breaks one of the rules.
    EXPECT_EQ(QX_BMP_IndexToColor(&rgb.bmp, &dst.bmp, palette.data()), QX_IMG_ERR_FORMAT);
    EXPECT_EQ(QX_BMP_IndexToColor(&src.bmp, &word.bmp, palette.data()), QX_IMG_ERR_FORMAT);
    EXPECT_EQ(QX_BMP_IndexToColor(&src.bmp, &dst.bmp, nullptr), QX_IMG_ERR_NULL);
    EXPECT_EQ(QX_BMP_IndexToColor(nullptr, &dst.bmp, palette.data()), QX_IMG_ERR_NULL);
    EXPECT_EQ(QX_BMP_IndexToColor2(&src.bmp, &word.bmp, 0, 1, palette.data(), 0, 0), QX_IMG_ERR_FORMAT);
    EXPECT_EQ(QX_BMP_IndexToColor2(&src.bmp, &dst.bmp, 0, 1, nullptr, 0, 0), QX_IMG_ERR_NULL);
}

}  // namespace

/*
 * Checks the contact sheet at the level of single pixels, then the PNG writer that can store such
 * an image. A sheet is built from a frame range and a frame size, which fix its chosen frames,
 * thumbnail size and grid; add then shrinks one frame into its tile and draws boxes and number.
 * The expected positions come from tile_x and tile_y plus an offset inside the thumbnail. The PNG
 * tests read the file back with libpng itself, so the writer is not checked against its own code.
 */
#include "redact/contact_sheet.h"

#include <gtest/gtest.h>
#include <png.h>

#include "redact/png_writer.h"

namespace qx_redact {
namespace {

BgrImage uniform(int w, int h, uint8_t b, uint8_t g, uint8_t r) {
    BgrImage img(w, h);
    // Treats the pixels as one run of BGR triples, so it needs rows that follow each other without
    // spare bytes.
    for (size_t i = 0; i < img.pixels.size(); i += 3) {
        img.pixels[i] = b;
        img.pixels[i + 1] = g;
        img.pixels[i + 2] = r;
    }
    return img;
}

const uint8_t* at(const BgrImage& img, int x, int y) { return img.row(y) + 3 * x; }

TEST(RedactContactSheet, FramesAreSpreadEvenlyOverTheRange) {
    struct Case {
        int first, last, count;
        std::vector<int> frames;
    };
    // Both ends of the range are included: 12 frames over 0..99 have 11 steps of 99 / 11 = 9. A
    // range whose last frame lies before its first gives an empty list.
    const std::vector<Case> cases = {
        {0, 110, 12, {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110}},
        {0, 99, 12, {0, 9, 18, 27, 36, 45, 54, 63, 72, 81, 90, 99}},
        {20, 24, 12, {20, 21, 22, 23, 24}},  // a short range gives each frame once
        {7, 7, 12, {7}},
        {5, 4, 12, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(evenly_spaced_frames(c.first, c.last, c.count), c.frames) << c.first << ".." << c.last;
}

TEST(RedactContactSheet, ThumbnailsAreShrunkAveragesWithBoxesAndNumbers) {
    const int w = 640, h = 360;
    ContactSheet sheet(0, 110, w, h);
    EXPECT_EQ(sheet.thumb_width(), 320);
    EXPECT_EQ(sheet.thumb_height(), 180);
    // Twelve frames fill 4 columns and 3 rows with a gap of 6 around each tile, so the sheet is 6
    // + 4 * 326 = 1310 wide and 6 + 3 * 186 = 564 high.
    EXPECT_EQ(sheet.image().width, 6 + 4 * (320 + 6));
    EXPECT_EQ(sheet.image().height, 6 + 3 * (180 + 6));
    EXPECT_TRUE(sheet.wants(10));
    EXPECT_FALSE(sheet.wants(11));

    // Alternating black and white columns average to mid gray.
    BgrImage frame = uniform(w, h, 0, 0, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 1; x < w; x += 2) frame.row(y)[3 * x] = frame.row(y)[3 * x + 1] = frame.row(y)[3 * x + 2] = 254;
    // Each thumbnail pixel stands for 2x2 frame pixels, two of 0 and two of 254, so the mean is
    // 508 / 4 = 127 with no rounding. The second, empty box must leave no mark.
    sheet.add(10, frame.pixels.data(), frame.stride(), {{200, 100, 100, 100}, {}});
    // Frame 10 is the second of the frames 0, 10, 20 and so on, hence tile index 1.
    const int ox = sheet.tile_x(1), oy = sheet.tile_y(1);
    EXPECT_EQ(ox, 6 + 326);
    const uint8_t* mid = at(sheet.image(), ox + 20, oy + 150);
    EXPECT_EQ(mid[0], 127);
    // The box (200,100)-(300,200) in frame pixels is (100,50)-(150,100) on the thumbnail, drawn
    // in the first palette colour; its inside is left as it was.
    const uint8_t* edge = at(sheet.image(), ox + 120, oy + 50);
    EXPECT_EQ((std::vector<int>{edge[0], edge[1], edge[2]}), (std::vector<int>{0, 230, 255}));
    EXPECT_EQ(at(sheet.image(), ox + 125, oy + 75)[0], 127);
    // The frame number sits on a black label in the corner.
    EXPECT_EQ(at(sheet.image(), ox + 2, oy + 2)[0], 0);
    // Tiles not added stay background.
    EXPECT_EQ(at(sheet.image(), sheet.tile_x(0) + 50, sheet.tile_y(0) + 50)[0], 40);
}

TEST(RedactContactSheet, SmallFramesAreNotEnlargedAndBoxesStayInTheirTile) {
    ContactSheet sheet(0, 2, 33, 17);
    EXPECT_EQ(sheet.thumb_width(), 33);
    EXPECT_EQ(sheet.thumb_height(), 17);
    EXPECT_EQ(sheet.image().width, 6 + 3 * (33 + 6));  // three frames: one short row
    const BgrImage frame = uniform(33, 17, 9, 9, 9);
    // The box runs from x 20 to 120 on a tile 33 wide. The pixel checked below is the first column
    // of the gap, at a height the box spans, so an unclipped box would paint over it.
    sheet.add(2, frame.pixels.data(), frame.stride(), {{20, 5, 100, 100}});
    const int ox = sheet.tile_x(2), oy = sheet.tile_y(2);
    EXPECT_EQ(at(sheet.image(), ox + 33, oy + 8)[0], 40);  // gap right of the tile untouched
}

TEST(RedactPngWriter, WrittenFileReadsBackExactly) {
    BgrImage img(5, 3);
    // The 45 values i * 7 all differ even after wrapping at 256, so a swapped channel, pixel or
    // row would show.
    for (size_t i = 0; i < img.pixels.size(); ++i) img.pixels[i] = static_cast<uint8_t>(i * 7);
    std::string error;
    ASSERT_TRUE(write_png("sheet.png", img, &error)) << error;

    png_image read{};
    // libpng's simplified reader expects a zeroed structure with the version set before the read
    // begins.
    read.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&read, "sheet.png"));
    EXPECT_EQ(read.width, 5u);
    EXPECT_EQ(read.height, 3u);
    // The format must be chosen before PNG_IMAGE_SIZE, which computes the buffer size from it. BGR
    // matches the byte order of BgrImage, so the buffers can be compared directly.
    read.format = PNG_FORMAT_BGR;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(read));
    ASSERT_TRUE(png_image_finish_read(&read, nullptr, pixels.data(), 0, nullptr));
    EXPECT_EQ(pixels, img.pixels);
}

TEST(RedactPngWriter, UnwritablePathIsNamed) {
    std::string error;
    EXPECT_FALSE(write_png("no/such/dir/sheet.png", BgrImage(2, 2), &error));
    EXPECT_NE(error.find("no/such/dir/sheet.png: cannot write the contact sheet"), std::string::npos) << error;
}

}  // namespace
}  // namespace qx_redact

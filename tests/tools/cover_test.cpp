// The three cover styles on a small textured picture: what each does inside the rectangle, and
// that nothing outside it changes.
#include "redact/cover.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "redact/ffmpeg_api.h"
#include "redact/image.h"
#include "redact/mosaic.h"
#include "redact_run_support.h"

namespace qx_redact {
namespace {

using qx_redact_test::detail;

// A 4-pixel checker of two colours: plenty of detail for a cover to remove.
BgrImage checker(int w, int h) {
    BgrImage img(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = img.row(y) + 3 * x;
            const bool on = ((x / 4) + (y / 4)) % 2 == 0;
            p[0] = on ? 230 : 20;
            p[1] = on ? 40 : 200;
            p[2] = on ? 120 : 60;
        }
    return img;
}

TEST(RedactCover, EachStyleHidesTheRectangleAndTouchesNothingElse) {
    const Rect r{10, 8, 33, 21};
    const BgrImage before = checker(64, 48);
    const struct {
        CoverStyle style;
        const char* name;
    } cases[] = {{CoverStyle::mosaic, "mosaic"}, {CoverStyle::blur, "blur"}, {CoverStyle::box, "box"}};
    for (const auto& c : cases) {
        BgrImage img = before;
        qx_bitmap_st bmp{};
        QX_BMP_SetInfo(&bmp, img.width, img.height, 24, static_cast<int>(img.stride()), img.pixels.data());
        CoverSettings s;
        s.style = c.style;
        s.block = 8;
        s.color = {255, 128, 0};
        ASSERT_TRUE(apply_cover(&bmp, r, s)) << c.name;
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x) {
                if (contains(r, {x, y, 1, 1})) continue;
                ASSERT_EQ(std::memcmp(img.row(y) + 3 * x, before.row(y) + 3 * x, 3), 0)
                    << c.name << " changed " << x << "," << y;
            }
        EXPECT_LT(detail(img, r), detail(before, r) / 4) << c.name;
        if (c.style == CoverStyle::box) {
            for (int y = r.y; y < r.bottom(); ++y)
                for (int x = r.x; x < r.right(); ++x) {
                    const uint8_t* p = img.row(y) + 3 * x;
                    ASSERT_TRUE(p[0] == 0 && p[1] == 128 && p[2] == 255) << x << "," << y;
                }
        }
    }
}

TEST(RedactCover, ARectangleReachingPastThePictureIsClipped) {
    BgrImage img = checker(40, 30);
    qx_bitmap_st bmp{};
    QX_BMP_SetInfo(&bmp, img.width, img.height, 24, static_cast<int>(img.stride()), img.pixels.data());
    for (CoverStyle style : {CoverStyle::mosaic, CoverStyle::blur, CoverStyle::box}) {
        CoverSettings s;
        s.style = style;
        EXPECT_TRUE(apply_cover(&bmp, {30, 20, 50, 50}, s));
        EXPECT_TRUE(apply_cover(&bmp, {100, 100, 5, 5}, s));
    }
}

// The same styles on the planes of decoded pictures: 8-bit 4:2:0 and 10-bit 4:2:2. Luma changes
// only inside the rectangle, chroma only where its samples stand for covered pixels, each box
// plane takes its canvas sample, and the mosaic's grid starts at the corner the canvas names.
TEST(RedactCover, OnPlanesEachStyleStaysInsideTheRectangleOnEveryPlane) {
    const Rect r{10, 8, 32, 20};  // on even pixels, as covers are
    const struct {
        AVPixelFormat format;
        int shift_x, shift_y, bytes;
    } layouts[] = {{AV_PIX_FMT_YUV420P, 1, 1, 1}, {AV_PIX_FMT_YUV422P10LE, 1, 0, 2}};
    for (const auto& l : layouts) {
        for (CoverStyle style : {CoverStyle::mosaic, CoverStyle::blur, CoverStyle::box}) {
            FramePtr frame(av_frame_alloc());
            frame->format = l.format;
            frame->width = 64;
            frame->height = 48;
            ASSERT_GE(av_frame_get_buffer(frame.get(), 0), 0);
            const PlanePicture picture = frame_planes(frame.get(), 64, 48);
            ASSERT_EQ(picture.count, 3);
            const auto sample = [&](int p, int x, int y) {
                const Plane& pl = picture.planes[p];
                const uint8_t* at = pl.data + y * pl.stride + x * pl.sample_bytes;
                return pl.sample_bytes == 1 ? *at : *at | at[1] << 8;
            };
            for (int p = 0; p < 3; ++p) {  // a checker of 4 pixels in every plane
                const Plane& pl = picture.planes[p];
                for (int y = 0; y < (48 >> pl.shift_y); ++y)
                    for (int x = 0; x < (64 >> pl.shift_x); ++x) {
                        const int v = (((x << pl.shift_x) / 4 + (y << pl.shift_y) / 4) % 2 ? 40 : 200) + 10 * p;
                        uint8_t* at = pl.data + y * pl.stride + x * pl.sample_bytes;
                        if (pl.sample_bytes == 1) *at = static_cast<uint8_t>(v);
                        else at[0] = static_cast<uint8_t>(v * 4), at[1] = static_cast<uint8_t>((v * 4) >> 8);
                    }
            }
            std::vector<std::vector<int>> before(3);
            for (int p = 0; p < 3; ++p)
                for (int y = 0; y < (48 >> picture.planes[p].shift_y); ++y)
                    for (int x = 0; x < (64 >> picture.planes[p].shift_x); ++x) before[p].push_back(sample(p, x, y));
            CoverCanvas canvas;
            for (int p = 0; p < 3; ++p) canvas.box[p][0] = static_cast<uint16_t>(100 + p);
            canvas.grid_from_right = true;
            CoverSettings s;
            s.style = style;
            s.block = 6;  // 32 is no multiple of it: the grid's start shows
            ASSERT_TRUE(apply_cover(picture, canvas, r, s));
            for (int p = 0; p < 3; ++p) {
                const int sx = p ? l.shift_x : 0, sy = p ? l.shift_y : 0;
                size_t i = 0;
                for (int y = 0; y < (48 >> sy); ++y)
                    for (int x = 0; x < (64 >> sx); ++x, ++i) {
                        const bool covered = !intersect({x << sx, y << sy, 1 << sx, 1 << sy}, r).empty();
                        if (!covered) {
                            ASSERT_EQ(sample(p, x, y), before[p][i]) << "plane " << p << " at " << x << "," << y;
                        } else if (style == CoverStyle::box) {
                            ASSERT_EQ(sample(p, x, y), 100 + p) << "plane " << p << " at " << x << "," << y;
                        }
                    }
            }
            if (style == CoverStyle::mosaic) {
                // Blocks counted from the right edge: the last 6 luma columns are one block.
                const int y = r.y + 1;
                for (int x = r.right() - 6; x < r.right(); ++x) EXPECT_EQ(sample(0, x, y), sample(0, r.right() - 1, y));
                EXPECT_NE(sample(0, r.right() - 7, y), sample(0, r.right() - 6, y));
            }
        }
    }
}

// Blocks of one colour along the middle row of `r` (a picture whose every column differs).
int blocks_across(const BgrImage& img, const Rect& r) {
    const uint8_t* row = img.row(r.y + r.h / 2);
    int blocks = 1;
    for (int x = r.x + 1; x < r.right(); ++x) blocks += std::memcmp(row + 3 * x, row + 3 * x - 3, 3) != 0 ? 1 : 0;
    return blocks;
}

TEST(RedactCover, TheDefaultMosaicCutsASmallCoverIntoSeveralBlocksAndAGivenBlockIsKept) {
    struct Case {
        int width, height;
        Rect cover;
        int block;
    };
    const std::vector<Case> cases = {
        {768, 576, {0, 0, 200, 300}, 18},  // a large cover: the frame's own block, even
        {768, 576, {0, 0, 45, 130}, 10},   // a person 25 pixels wide: a quarter of the cover
        {320, 240, {0, 0, 100, 100}, 8},   // a small frame: 8 pixels, however large the cover
        {768, 576, {0, 0, 6, 30}, 2},      // never single pixels
    };
    for (const Case& c : cases)
        EXPECT_EQ(default_block_size(c.width, c.height, c.cover), c.block) << c.cover.w << "x" << c.cover.h;

    // A far walker's cover on a 768x576 frame: the frame's block would leave two blocks across it.
    BgrImage picture(768, 576);
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            uint8_t* p = picture.row(y) + 3 * x;
            p[0] = static_cast<uint8_t>(x);
            p[1] = static_cast<uint8_t>(y);
            p[2] = static_cast<uint8_t>(x / 2 + y / 2);
        }
    const Rect walker{300, 200, 27, 50};
    for (const auto& [block, across] : {std::pair{0, 5}, std::pair{19, 2}}) {
        BgrImage img = picture;
        qx_bitmap_st bmp{};
        QX_BMP_SetInfo(&bmp, img.width, img.height, 24, static_cast<int>(img.stride()), img.pixels.data());
        CoverSettings s;
        s.block = block;
        ASSERT_TRUE(apply_cover(&bmp, walker, s));
        EXPECT_EQ(blocks_across(img, walker), across) << "block " << block;
    }
}

}  // namespace
}  // namespace qx_redact

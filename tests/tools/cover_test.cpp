// The three cover styles on a small textured picture: what each does inside the rectangle, and
// that nothing outside it changes.
#include "redact/cover.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "redact/image.h"

namespace qx_redact {
namespace {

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

// Mean absolute difference of horizontal neighbours inside `r`, over the three channels.
double detail(const BgrImage& img, const Rect& r) {
    double sum = 0;
    long n = 0;
    for (int y = r.y; y < r.bottom(); ++y)
        for (int x = r.x; x + 1 < r.right(); ++x)
            for (int c = 0; c < 3; ++c, ++n) sum += std::abs(img.row(y)[3 * x + c] - img.row(y)[3 * x + 3 + c]);
    return n ? sum / n : 0;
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

}  // namespace
}  // namespace qx_redact

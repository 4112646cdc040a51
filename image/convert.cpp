// Pixel-format conversion between the four layouts, row by row through the row kernels.
#include <qx/image/convert.h>
#include <qx/image/copy_resize.h>

#include <algorithm>
#include <vector>

#include "bitmap_internal.h"
#include "convert_internal.h"
#include <platform/export_guard.h>
#include "kernels/row_kernels.h"

using namespace qx::image;
using qx::platform::guarded;

namespace qx::image {

// Two views over the area both images share from the top left corner, each with its own depth and
// line length. A 10 x 4 source and an 8 x 6 destination give 8 x 4. Both borrow the callers'
// memory, and pixels outside the area are not touched.
void commonViews(const qx_bitmap_st* src, const qx_bitmap_st* dst, qx_bitmap_st* from, qx_bitmap_st* to) {
    const int w = std::min(src->width, dst->width), h = std::min(src->height, dst->height);
    QX_BMP_SetInfo(from, w, h, src->bitPerPixel, src->bytePerLine, src->data);
    QX_BMP_SetInfo(to, w, h, dst->bitPerPixel, dst->bytePerLine, dst->data);
}

namespace {

bool isWordDepth(int bpp) { return bpp >= 9 && bpp <= 16; }

// Runs a row kernel over every row of two views of one size.
template <class Kernel> void eachRow(const qx_bitmap_st& from, const qx_bitmap_st& to, Kernel kernel) {
    // Loops by the first view only, so both must have the same width and height, as commonViews
    // ensures. Kernels get the width in pixels, not bytes.
    for (int y = 0; y < from.height; ++y) kernel(row(&from, y), row(&to, y), from.width);
}

int rgbToGray(const qx_bitmap_st* src, qx_bitmap_st* dst) {
    // Both bitmaps are verified before their fields are used, since either pointer may be null.
    int status = verifyPixels(src);
    if (status < 0) return status;
    if ((status = verifyPixels(dst)) < 0) return status;
    if (src->bitPerPixel != 24 && src->bitPerPixel != 32) return QX_IMG_ERR_FORMAT;
    qx_bitmap_st from, to;
    commonViews(src, dst, &from, &to);
    // 3 or 4, passed to the luma kernels as the source step, so that one kernel serves both colour
    // layouts.
    const int pb = bytesPerPixel(src->bitPerPixel);
    if (to.bitPerPixel == 8) {
        eachRow(from, to, [pb](const uint8_t* s, uint8_t* d, int w) { fast::bgrToLuma(s, pb, d, w); });
    } else if (isWordDepth(to.bitPerPixel)) {
        eachRow(from, to, [pb](const uint8_t* s, uint8_t* d, int w) { fast::bgrToLumaWord(s, pb, d, w); });
    } else {
        // Luma of a row aside, then spread into the colour channels.
        std::vector<uint8_t> luma(static_cast<size_t>(from.width));
        // Verification and the branches above leave only 24 and 32 bits. The luma buffer holds one
        // row and is overwritten for each.
        const bool toBgr = to.bitPerPixel == 24;
        eachRow(from, to, [&](const uint8_t* s, uint8_t* d, int w) {
            fast::bgrToLuma(s, pb, luma.data(), w);
            if (toBgr) fast::grayToBgr(luma.data(), d, w);
            else fast::grayToBgra(luma.data(), d, w);
        });
    }
    return QX_IMG_OK;
}

// Picks the path by source depth, and the order of the tests counts. Equal depths are a plain
// copy; word sources leave next, so the code below sees only 8, 24 or 32 bits as source.
int convert(const qx_bitmap_st* src, qx_bitmap_st* dst) {
    int status = verifyPixels(src);
    if (status < 0) return status;
    if ((status = verifyPixels(dst)) < 0) return status;
    // Compares exact depths, not bytes per pixel: 12 to 16 bits is no copy here, although both use
    // two bytes, and goes to QX_BMP_Convert2BppTo.
    if (src->bitPerPixel == dst->bitPerPixel) return QX_BMP_Copy(src, nullptr, dst, 0, 0);
    if (isWordDepth(src->bitPerPixel)) return QX_BMP_Convert2BppTo(src, dst, 10, 0);
    qx_bitmap_st from, to;
    commonViews(src, dst, &from, &to);
    const int sb = src->bitPerPixel, db = dst->bitPerPixel;
    if (sb == 8) {
        // Grey to grey of 8 bits was already handled as a copy, so the destination is a word
        // depth, 24 or 32 bits.
        if (isWordDepth(db)) eachRow(from, to, fast::grayToWord);
        else if (db == 24) eachRow(from, to, fast::grayToBgr);
        else eachRow(from, to, fast::grayToBgra);
        return QX_IMG_OK;
    }
    // 24 or 32 bits here (verification allows nothing else).
    if (db == 8 || isWordDepth(db)) return rgbToGray(src, dst);
    // Equal depths and grey targets are gone by now, so a 24-bit source has a 32-bit destination
    // and the other way round.
    if (sb == 24) eachRow(from, to, fast::bgrToBgra);
    else eachRow(from, to, fast::bgraToBgr);
    return QX_IMG_OK;
}

}  // namespace
}  // namespace qx::image

extern "C" {

int QX_BMP_Convert(const qx_bitmap_st* src, qx_bitmap_st* dst) {
    // The row buffer in rgbToGray is a std::vector, which can throw when memory runs out, so the
    // work runs inside guarded.
    return guarded<int>(QX_IMG_ERR_NOMEM, [&] { return convert(src, dst); });
}

int QX_BMP_ConvertRgbToGray(const qx_bitmap_st* src, qx_bitmap_st* dst) {
    return guarded<int>(QX_IMG_ERR_NOMEM, [&] { return rgbToGray(src, dst); });
}

}  // extern "C"

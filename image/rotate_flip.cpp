// Rotate/flip codes and QX_BMP_RotateFlip.
#include <qx/image/copy_resize.h>
#include <qx/image/rotate_flip.h>

#include "bitmap_internal.h"
#include "kernels/walk_kernels.h"

using namespace qx::image;

namespace {

// Where each code starts in the source and which way it walks: {start column, column step,
// start row, row step}, with W - 1 and H - 1 written as -1 (the far edge).
struct Walk {
    int startColumn, columnStep, startRow, rowStep;
};
constexpr Walk kWalks[8] = {
    {0, 1, 0, 1},  {0, 1, -1, -1},  {-1, -1, -1, -1}, {-1, -1, 0, 1},
    {-1, -1, 0, 1}, {0, 1, 0, 1}, {0, 1, -1, -1},   {-1, -1, -1, -1},
};

}  // namespace

extern "C" {

int QX_IMG_CheckRotateFlip(int code) { return static_cast<unsigned>(code) <= 7u; }

int QX_IMG_IsAxisExchanged(int code) { return code & 1; }

void QX_IMG_SplitRotateFlip(int code, int* rotate, int* flip) {
    const bool valid = QX_IMG_CheckRotateFlip(code);
    if (rotate) *rotate = valid ? code & 3 : 0;
    if (flip) *flip = valid ? code / 4 : 0;
}

int QX_IMG_MakeRotateFlip(int rotate, int mirror) {
    if (mirror == 2 || mirror == 3) {
        rotate = static_cast<int>(static_cast<int64_t>(rotate) + 2);
        mirror = mirror == 2 ? 1 : 0;
    }
    const int r = rotate % 4;  // truncating: a negative remainder counts as no turn
    return (r > 0 ? r : 0) + (mirror == 1 ? 4 : 0);
}

int QX_IMG_CalcRotateFlip(int a, int b) {
    int ra, fa, rb, fb;
    QX_IMG_SplitRotateFlip(a, &ra, &fa);
    QX_IMG_SplitRotateFlip(b, &rb, &fb);
    return QX_IMG_MakeRotateFlip((ra + rb) % 4, fa ^ fb);
}

int QX_IMG_GetRotateFlip(int a, int b) {
    int ra, fa, rb, fb;
    QX_IMG_SplitRotateFlip(a, &ra, &fa);
    QX_IMG_SplitRotateFlip(b, &rb, &fb);
    return QX_IMG_MakeRotateFlip((rb - ra + 4) % 4, fa ^ fb);
}

int QX_BMP_RotateFlip(const qx_bitmap_st* src, int code, qx_bitmap_st* dst) {
    if (!src || !dst) return QX_IMG_ERR_NULL;
    int status = verifyPixels(src);
    if (status < 0) return status;
    if ((status = verifyPixels(dst)) < 0) return status;
    const bool exchanged = code & 1;
    const bool sizeFits = exchanged ? src->width == dst->height && src->height == dst->width
                                    : src->width == dst->width && src->height == dst->height;
    if (!sizeFits) return QX_IMG_ERR_SIZE_MISMATCH;
    if (src->bitPerPixel != dst->bitPerPixel) return QX_IMG_ERR_DEPTH_MISMATCH;
    if (code == 0) return QX_BMP_Copy(src, nullptr, dst, 0, 0);

    // Codes outside 0 to 7 walk as code 5: a transpose when odd, a plain copy when even.
    const Walk& w = kWalks[QX_IMG_CheckRotateFlip(code) ? code : 5];
    const int pixelBytes = bytesPerPixel(src->bitPerPixel);
    const int column = w.startColumn < 0 ? src->width - 1 : 0;
    const int rowIndex = w.startRow < 0 ? src->height - 1 : 0;
    const uint8_t* origin = row(src, rowIndex) + static_cast<ptrdiff_t>(column) * pixelBytes;
    const ptrdiff_t columnStep = static_cast<ptrdiff_t>(w.columnStep) * pixelBytes;
    const ptrdiff_t rowStep = static_cast<ptrdiff_t>(w.rowStep) * src->bytePerLine;
    // Odd codes: a destination row follows a source column; even codes: a source row.
    const ptrdiff_t stepI = exchanged ? rowStep : columnStep;
    const ptrdiff_t stepJ = exchanged ? columnStep : rowStep;
    const uint8_t* sourceEnd = row(src, src->height);  // the block's end, however far dataEnd lies
    fast::walkCopy(origin, stepI, stepJ, sourceEnd, dst->data, dst->bytePerLine, dst->width, dst->height, pixelBytes);
    return exchanged ? 1 : 0;
}

}  // extern "C"

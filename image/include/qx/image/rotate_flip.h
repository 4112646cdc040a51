/* Rotate/flip codes 0 to 7: quarter turns clockwise (code & 3) plus 4 for a horizontal mirror
 * after the turn; odd codes exchange width and height. No state, no locks. */
#ifndef QX_IMAGE_ROTATE_FLIP_H
#define QX_IMAGE_ROTATE_FLIP_H

#include <qx/export.h>
#include <qx/image/bitmap.h>

QX_EXTERN_C_BEGIN

/* 1 for a code in 0 to 7, else 0. */
QX_TESSALY_API int QX_IMG_CheckRotateFlip(int code);
/* code & 1: whether the code exchanges width and height. */
QX_TESSALY_API int QX_IMG_IsAxisExchanged(int code);
/* rotate = code & 3 and flip = code / 4 for codes 0 to 7; both 0 for any other code. */
QX_TESSALY_API void QX_IMG_SplitRotateFlip(int code, int* rotate, int* flip);
/* From quarter turns and a mirror selector (0 none, 1 horizontal, 2 vertical, 3 both). */
QX_TESSALY_API int QX_IMG_MakeRotateFlip(int rotate, int mirror);
/* a followed by b: turns added modulo 4, mirrors combined by exclusive or. */
QX_TESSALY_API int QX_IMG_CalcRotateFlip(int a, int b);
/* The code that leads from a to b: QX_IMG_CalcRotateFlip(a, QX_IMG_GetRotateFlip(a, b)) == b. */
QX_TESSALY_API int QX_IMG_GetRotateFlip(int a, int b);

/* Writes src turned and mirrored by code into dst (H x W for odd codes, W x H for even ones).
 * 1 for an odd code, 0 for an even one; -1 null, a verification code, -8 wrong destination size,
 * -9 different bits per pixel; dst is untouched on failure. Codes outside 0 to 7 transpose (odd)
 * or copy (even). src and dst must not overlap. */
QX_TESSALY_API int QX_BMP_RotateFlip(const qx_bitmap_st* src, int code, qx_bitmap_st* dst);

QX_EXTERN_C_END

#endif

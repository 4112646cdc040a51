/* Neighbourhood filters over bitmaps: three 3x3 convolutions, rotation by any angle, a separable
 * Gaussian blur, a maximum and a median filter on gray pictures (one byte or one 16-bit word per
 * pixel), and the mosaic that masks a rectangle of a colour picture with blocks of its average
 * colours.
 *
 * Every function verifies src and then dst first and returns a negative verification code
 * (QX_BMP_Verify) unchanged; nothing is written before all checks pass. The depth comes from the
 * source; where a destination is needed of the same depth it must have the source's bits per pixel
 * (else -9) and at least its width and height (else -8). Source and destination must be different
 * pixel blocks unless the function says otherwise. -6 when a working buffer cannot be had.
 * The filters keep no state and take no locks: calls on different bitmaps may run on any threads
 * at once. */
#ifndef QX_ANALYSIS_FILTERS_H
#define QX_ANALYSIS_FILTERS_H

#include <qx/export.h>
#include <qx/image/bitmap.h>
#include <qx/image/geometry.h>

/* Result of QX_Filter_Gaussian for a pixel size other than 1 or 2 bytes. */
#define QX_FILTER_GAUSSIAN_ERR_DEPTH (-999)

QX_EXTERN_C_BEGIN

/* 3x3 convolutions of the interior pixels; the border rows and columns are copied from src.
 * Each of the nine products weight * sample is truncated toward zero before the sum, which is
 * clamped to 0 .. 2^bitPerPixel - 1. Weights: low-pass all 1/9; high-pass centre 15/7, others
 * -1/7; high-boost centre 9.7/1.7, others -1/1.7. 0, a verification code, -3 for colour
 * pictures, -8 or -9 for a destination that does not fit. */
QX_TESSALY_API int QX_Filter_LowPass(const qx_bitmap_st* src, qx_bitmap_st* dst);
QX_TESSALY_API int QX_Filter_HighPass(const qx_bitmap_st* src, qx_bitmap_st* dst);
QX_TESSALY_API int QX_Filter_HighBoost(const qx_bitmap_st* src, qx_bitmap_st* dst);

/* Turns src about its centre by angle degrees (clockwise on screen for positive angles) into dst,
 * which may have any size, by nearest-neighbour sampling; destination pixels whose source falls
 * outside src become 0. 0, a verification code, -3 for colour pictures, -9 for another depth. */
QX_TESSALY_API int QX_Filter_Rotation(const qx_bitmap_st* src, qx_bitmap_st* dst, double angle);

/* Separable 7-tap blur with the weights exp(-k^2 / (2 sigma^2)) / sqrt(2 pi sigma), k = -3..3
 * (not rescaled to sum 1); each pass truncates and clamps. Pixels within 3 of an edge of dst are
 * not written. dst may be src itself. 0, a verification code, -999 for colour pictures, -2 for a
 * sigma that is not a positive finite number, -8 or -9 for a destination that does not fit. */
QX_TESSALY_API int QX_Filter_Gaussian(const qx_bitmap_st* src, qx_bitmap_st* dst, double sigma);

/* Every pixel of dst becomes the largest sample (unsigned) of src over the 6x6 window reaching
 * three pixels left and up and two right and down, clipped to the picture. 0, a verification
 * code, -3 for colour pictures, -8 or -9 for a destination that does not fit. */
QX_TESSALY_API int QX_Filter_Maximum(const qx_bitmap_st* src, qx_bitmap_st* dst);

/* Median of the 3x3 neighbourhood of every interior pixel, comparing the low bitPerPixel bits of
 * the samples (the median is stored with those bits only); the outermost rows and columns of dst
 * are not written. 0, a verification code, -3 for colour pictures, -8 or -9 for a destination
 * that does not fit. */
QX_TESSALY_API int QX_Filter_Median(const qx_bitmap_st* src, qx_bitmap_st* dst);

/* Masks a rectangle of a 24- or 32-bit picture with blocks of blockSize x blockSize pixels, each
 * filled with the average colour (truncated) of its pixels in src; the grid starts at the
 * rectangle's top-left corner and the blocks of the last column and row are cut to the rectangle,
 * so the whole rectangle is covered. rect (in and out; null means the whole of src) comes back
 * clipped to src and then to dst; only dst pixels inside it are written (alpha 255 for a 32-bit
 * dst). src and dst may be the same bitmap (masking in place). A rectangle outside the picture
 * writes nothing and returns 0 with a zero width or height. 0, a verification code, -2 for a
 * blockSize below 1 (rect then unchanged), -3 when src or dst is not 24 or 32 bits. */
QX_TESSALY_API int QX_Filter_Mosaic(const qx_bitmap_st* src, qx_bitmap_st* dst, qx_rect_st* rect,
                                    int blockSize);

QX_EXTERN_C_END

#endif

/* Edge detection on gray pictures (one byte or one 16-bit word per pixel): three gradient-magnitude
 * operators (Sobel, Prewitt, Roberts) and a Canny detector over a rectangle of interest.
 *
 * Every function verifies src and then dst first and returns a negative verification code
 * (QX_BMP_Verify, -1 also for null pixels) unchanged; nothing is written before all checks pass.
 * Source and destination must be different pixel blocks. -6 when a working buffer cannot be had.
 * No state, no locks: calls on different bitmaps may run on any threads at once. */
#ifndef QX_ANALYSIS_EDGES_H
#define QX_ANALYSIS_EDGES_H

#include <qx/export.h>
#include <qx/image/bitmap.h>
#include <qx/image/geometry.h>

QX_EXTERN_C_BEGIN

/* |gx| + |gy| of the operator's two 3x3 integer kernels at every interior pixel, clamped to
 * 0 .. 2^bitPerPixel - 1; the outermost rows and columns of dst are not written. Kernels (rows
 * top first): Sobel -1 0 1/-2 0 2/-1 0 1 and -1 -2 -1/0 0 0/1 2 1; Prewitt -1 0 1 (three times)
 * and -1 -1 -1/0 0 0/1 1 1; Roberts 0 0 -1/0 1 0/0 0 0 and -1 0 0/0 1 0/0 0 0. 0, a
 * verification code, -3 for colour pictures, -9 for a dst of other bits per pixel, -8 for a dst
 * narrower or lower than src. */
QX_TESSALY_API int QX_EDA_Sobel(const qx_bitmap_st* src, qx_bitmap_st* dst);
QX_TESSALY_API int QX_EDA_Prewitt(const qx_bitmap_st* src, qx_bitmap_st* dst);
QX_TESSALY_API int QX_EDA_Roberts(const qx_bitmap_st* src, qx_bitmap_st* dst);

/* Canny edges of roi (in the coordinates of both bitmaps) without smoothing: Sobel gradients,
 * non-maximum suppression across the gradient direction, pixels above low kept as candidates and
 * those above high as edges, candidates joined to an edge through candidates (eight neighbours)
 * become edges. dst (8 bits) gets 255 on edges and 0 elsewhere inside roi, 0 on roi's outer
 * frame; pixels outside roi are not touched. 0, a verification code, -3 for a colour src or a
 * dst that is not 8-bit, -1 for a null roi, -2 for a roi narrower or lower than 3 pixels or not
 * inside both bitmaps, -6 without memory. */
QX_TESSALY_API int QX_EDA_Canny(const qx_bitmap_st* src, qx_bitmap_st* dst, const qx_rect_st* roi, int high,
                                int low);

QX_EXTERN_C_END

#endif

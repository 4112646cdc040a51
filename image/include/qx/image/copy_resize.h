/* Copy a rectangle between bitmaps (converting when the depths differ), view a rectangle of a
 * bitmap, and nearest-neighbour resize. No state, no locks; source and destination must not
 * overlap in memory. */
#ifndef QX_IMAGE_COPY_RESIZE_H
#define QX_IMAGE_COPY_RESIZE_H

#include <stdbool.h>

#include <qx/export.h>
#include <qx/image/bitmap.h>
#include <qx/image/geometry.h>

QX_EXTERN_C_BEGIN

/* Copies srcRect of src (the whole of src when null) so that its top-left pixel lands at
 * (dstX, dstY) of dst; what falls outside either bitmap is left out. Different depths go through
 * QX_BMP_Convert (whose -2 reports a region that ended up empty); with one depth an empty region
 * copies nothing and gives 0. Otherwise the verification code of src or dst (-1 also for null
 * pixels). */
QX_TESSALY_API int QX_BMP_Copy(const qx_bitmap_st* src, const qx_rect_st* srcRect, qx_bitmap_st* dst,
                               int dstX, int dstY);

/* Makes out a view of the part of src inside rect (all of src when rect is null); rect is clipped
 * to src in place. 0, the verification code of src, or -1 for a null out (rect then unchanged). */
QX_TESSALY_API int QX_BMP_Clip(const qx_bitmap_st* src, qx_rect_st* rect, qx_bitmap_st* out);

/* Scales all of src into all of dst by nearest-neighbour sampling; keepAspect keeps the shape and
 * fills the bars left and right (or above and below) with zero bytes. 0, a verification code, or
 * -3 when the two bitmaps differ in bytes per pixel. */
QX_TESSALY_API int QX_BMP_Resize(const qx_bitmap_st* src, qx_bitmap_st* dst, bool keepAspect);

QX_EXTERN_C_END

#endif

/* Tone of gray pictures (one byte or one 16-bit word per pixel): histogram, histogram
 * equalisation, contrast stretching, a brightness offset and four-neighbour sharpening.
 *
 * Every function verifies its bitmaps first (src, then dst) and returns a negative verification
 * code (QX_BMP_Verify, -1 also for null pixels) unchanged; nothing is written before all checks
 * pass. Samples are looked up by their low bitPerPixel bits. A dst must have at least src's width
 * and height (else -8) and, except for contrast stretching, src's bits per pixel (else -9); colour
 * pictures give -3. Sums and sizes are 64-bit. -6 when a working buffer cannot be had.
 * src and dst may be the same bitmap. No state, no locks: calls on different bitmaps may run on
 * any threads at once. */
#ifndef QX_ANALYSIS_TONE_H
#define QX_ANALYSIS_TONE_H

#include <stdint.h>

#include <qx/export.h>
#include <qx/image/bitmap.h>

QX_EXTERN_C_BEGIN

/* Zeroes hist's 2^bitPerPixel counters (the caller provides that many) and counts every sample of
 * src. 0, a verification code, -1 for a null hist, -3 for colour pictures. */
QX_TESSALY_API int QX_CBR_Histogram(const qx_bitmap_st* src, uint32_t* hist);

/* dst = L(src) with L(i) = trunc(c(i) * (N - 1) / (width * height) + 0.5) in single precision, c
 * the cumulative histogram and N = 2^bitPerPixel. 0 or a code as above. */
QX_TESSALY_API int QX_CBR_EqualizeHistogram(const qx_bitmap_st* src, qx_bitmap_st* dst);

/* Stretches src's levels from lo to hi onto dst's whole range (dst may have another depth of 8 to
 * 16 bits): lo and hi are the levels where 5 percent of the pixels are reached from below and from
 * above; levels below lo become 0, above hi the largest value of dst, between them
 * trunc((i - lo) * (maxOut / (hi - lo))) in single precision; a picture with hi = lo becomes 0.
 * 0 or a code as above (no -9). */
QX_TESSALY_API int QX_CBR_ContrastStretching(const qx_bitmap_st* src, qx_bitmap_st* dst);

/* dst = src + delta clamped to 0 .. 2^bitPerPixel - 1 (any delta, no overflow). 0 or a code as
 * above. */
QX_TESSALY_API int QX_CBR_AdjustBrightness(const qx_bitmap_st* src, qx_bitmap_st* dst, int delta);

/* 5 p - the four side neighbours, clamped to 0 .. 2^bitPerPixel - 1, at every interior pixel; the
 * outermost rows and columns are copied. In place the original pixels are read. 0 or a code as
 * above. */
QX_TESSALY_API int QX_CBR_Sharping(const qx_bitmap_st* src, qx_bitmap_st* dst);

QX_EXTERN_C_END

#endif

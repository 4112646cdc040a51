/* Finding a remembered block again in a later frame: by sums of absolute differences on plain
 * 8-bit frames, and by exact agreement of Canny edges in a 256 x 256 working space on bitmaps.
 * No state, no locks: calls with different buffers may run on any threads at once. */
#ifndef QX_ANALYSIS_BLOCK_MATCHING_H
#define QX_ANALYSIS_BLOCK_MATCHING_H

#include <stdint.h>

#include <qx/export.h>
#include <qx/image/bitmap.h>
#include <qx/image/geometry.h>

QX_EXTERN_C_BEGIN

/* Copies the pixels of block (right and bottom exclusive) of frame, width x height bytes with rows
 * of exactly width bytes, row by row into templ, which holds (right - left) x (bottom - top) bytes.
 * 0 (an empty block copies nothing), or -1 for a null pointer, a frame size below 1, an inverted
 * block, or a block with left or top below 0, right >= width or bottom >= height. */
QX_TESSALY_API int QX_BMA_SADInit(const uint8_t* frame, int width, int height, uint8_t* templ,
                                  const qx_bounds_st* block);

/* Searches frame for templ (made by QX_BMA_SADInit with the same block) in the window of twice the
 * block's size centred on it, clipped to the frame, candidates row by row: the first candidate
 * whose sum of absolute differences over the whole block is below 10 is stored in found (its
 * top-left corner). 1 found, 0 not found (found unchanged), -1 as QX_BMA_SADInit or for a null
 * found. */
QX_TESSALY_API int QX_BMA_SADMatching(const uint8_t* frame, int width, int height, const uint8_t* templ,
                                      const qx_bounds_st* block, qx_point_st* found);

/* Makes templ the Canny edges (high 100, low 50) of target in the 256 x 256 working space (frame
 * resized to it by nearest neighbour unless it already has that size, target scaled by
 * 256 / width and 256 / height, each value trunc(v * scale + 0.5)), resized into templ. templ is
 * 8-bit and, for QX_BMA_EdgeExactlyMatching, has the size of the scaled target. 0, a verification
 * code of frame or templ, -3 for a colour frame or a templ that is not 8-bit, -1 for a null target,
 * -2 for a target outside the frame or scaled below 3 x 3 pixels, -6 without memory. */
QX_TESSALY_API int QX_BMA_EdgeExactlyMatchingInit(const qx_bitmap_st* frame, qx_bitmap_st* templ,
                                                  const qx_rect_st* target);

/* Counts, for every candidate block in the window of twice target's size around it (clipped to
 * the frame, in the working space), the pixels whose edge byte equals templ's, keeps the first
 * best candidate in best (frame coordinates) and returns its share in thousandths; 0 when no
 * candidate agrees anywhere or the window holds none (best unchanged). score, of the frame's
 * pixel size, shows the working frame with the window's edges and each candidate's share of the
 * largest sample at the block's centre: written in place for a 256 x 256 frame (score then at
 * least that size), else the working frame is resized into all of score. reserved is not used. A verification code of frame, score or
 * templ, -3 for a colour frame, a score of another pixel size or a templ that is not 8-bit, -8 for
 * a templ or score too small, -1 for a null target or best, -2 for a target scaled to nothing,
 * -6 without memory. */
QX_TESSALY_API int QX_BMA_EdgeExactlyMatching(const qx_bitmap_st* frame, const qx_bitmap_st* templ,
                                              qx_bitmap_st* score, const qx_rect_st* target, qx_point_st* best,
                                              int reserved);

QX_EXTERN_C_END

#endif

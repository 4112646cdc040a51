/* Rectangles, bounds, points and sizes on images (y axis down; right and bottom edges exclusive),
 * each for 32-bit integers and floats, and the functions that convert, test and combine them.
 * In C++ the records are the templates qx_rectT_st<T> and so on; C sees the same layouts as plain
 * structs. Pointers are not tested; every function reads all its inputs before it writes, so an
 * output may be one of the inputs. No state, no locks. */
#ifndef QX_IMAGE_GEOMETRY_H
#define QX_IMAGE_GEOMETRY_H

#include <stdint.h>

#include <qx/export.h>

#ifdef __cplusplus
template <class T> struct qx_rectT_st { T x, y, width, height; };
template <class T> struct qx_boundsT_st { T left, top, right, bottom; };
template <class T> struct qx_pointT_st { T x, y; };
template <class T> struct qx_sizeT_st { T width, height; };
typedef qx_rectT_st<int> qx_rect_st;
typedef qx_rectT_st<float> qx_rectF_st;
typedef qx_boundsT_st<int> qx_bounds_st;
typedef qx_boundsT_st<float> qx_boundsF_st;
typedef qx_pointT_st<int> qx_point_st;
typedef qx_pointT_st<float> qx_pointF_st;
typedef qx_sizeT_st<int> qx_size_st;
typedef qx_sizeT_st<float> qx_sizeF_st;
#else
typedef struct qx_rect_st { int32_t x, y, width, height; } qx_rect_st;
typedef struct qx_rectF_st { float x, y, width, height; } qx_rectF_st;
typedef struct qx_bounds_st { int32_t left, top, right, bottom; } qx_bounds_st;
typedef struct qx_boundsF_st { float left, top, right, bottom; } qx_boundsF_st;
typedef struct qx_point_st { int32_t x, y; } qx_point_st;
typedef struct qx_pointF_st { float x, y; } qx_pointF_st;
typedef struct qx_size_st { int32_t width, height; } qx_size_st;
typedef struct qx_sizeF_st { float width, height; } qx_sizeF_st;
#endif

QX_EXTERN_C_BEGIN

/* Stores the values; a negative width or height moves the origin so the result is normalised. */
QX_TESSALY_API void qx_setRect(qx_rect_st* out, int x, int y, int width, int height);
QX_TESSALY_API void qx_setRectF(qx_rectF_st* out, float x, float y, float width, float height);
/* From bounds; inverted bounds give a normalised rectangle. */
QX_TESSALY_API void qx_setRectFromBounds(qx_rect_st* out, const qx_bounds_st* bounds);
QX_TESSALY_API void qx_setRectFromBoundsF(qx_rectF_st* out, const qx_boundsF_st* bounds);
QX_TESSALY_API void qx_normalizeRect(qx_rect_st* rect);
QX_TESSALY_API void qx_normalizeRectF(qx_rectF_st* rect);

/* Stores the values, exchanging inverted corners per axis. */
QX_TESSALY_API void qx_setBounds(qx_bounds_st* out, int left, int top, int right, int bottom);
QX_TESSALY_API void qx_setBoundsF(qx_boundsF_st* out, float left, float top, float right, float bottom);
QX_TESSALY_API void qx_setBoundsFromRect(qx_bounds_st* out, const qx_rect_st* rect);
QX_TESSALY_API void qx_setBoundsFromRectF(qx_boundsF_st* out, const qx_rectF_st* rect);
QX_TESSALY_API void qx_normalizeBounds(qx_bounds_st* bounds);
QX_TESSALY_API void qx_normalizeBoundsF(qx_boundsF_st* bounds);

/* The same conversions with the input first. */
QX_TESSALY_API void qx_convertRectToBounds(const qx_rect_st* rect, qx_bounds_st* out);
QX_TESSALY_API void qx_convertRectToBoundsF(const qx_rectF_st* rect, qx_boundsF_st* out);
QX_TESSALY_API void qx_convertBoundsToRect(const qx_bounds_st* bounds, qx_rect_st* out);
QX_TESSALY_API void qx_convertBoundsToRectF(const qx_boundsF_st* bounds, qx_rectF_st* out);

/* 1 when the point lies inside (half-open; a rectangle of negative extent holds no point), else 0. */
QX_TESSALY_API int qx_pointInRect(const qx_rect_st* rect, int x, int y);
QX_TESSALY_API int qx_pointInRectF(const qx_rectF_st* rect, float x, float y);
QX_TESSALY_API int qx_pointInBounds(const qx_bounds_st* bounds, int x, int y);
QX_TESSALY_API int qx_pointInBoundsF(const qx_boundsF_st* bounds, float x, float y);

/* Centres; the integer forms halve by an arithmetic shift (rounding toward minus infinity). */
QX_TESSALY_API qx_point_st qx_centerOfRect(const qx_rect_st* rect);
QX_TESSALY_API qx_pointF_st qx_centerOfRectF(const qx_rectF_st* rect);
QX_TESSALY_API qx_point_st qx_centerOfBounds(const qx_bounds_st* bounds);
QX_TESSALY_API qx_pointF_st qx_centerOfBoundsF(const qx_boundsF_st* bounds);

/* Each field scaled in single precision, plus 0.5, truncated toward zero. */
QX_TESSALY_API void qx_scaleRect(qx_rect_st* out, const qx_rect_st* in, float scaleX, float scaleY);

/* In place: the overlap with clip, collapsed to zero width or height when there is none. */
QX_TESSALY_API void qx_clipRect(qx_rect_st* rect, const qx_rect_st* clip);
QX_TESSALY_API void qx_clipBounds(qx_bounds_st* bounds, const qx_bounds_st* clip);

/* Intersection (disjoint inputs give the gap between them) and union, normalised. */
QX_TESSALY_API void qx_intersectBounds(qx_bounds_st* out, const qx_bounds_st* a, const qx_bounds_st* b);
QX_TESSALY_API void qx_intersectBoundsF(qx_boundsF_st* out, const qx_boundsF_st* a, const qx_boundsF_st* b);
QX_TESSALY_API void qx_unionBounds(qx_bounds_st* out, const qx_bounds_st* a, const qx_bounds_st* b);
QX_TESSALY_API void qx_unionBoundsF(qx_boundsF_st* out, const qx_boundsF_st* a, const qx_boundsF_st* b);

/* a minus b when that is one rectangle: 1 with the (possibly empty) result in out; 0 with out
 * zeroed when no single-rectangle answer was found. */
QX_TESSALY_API int qx_subtractBounds(qx_bounds_st* out, const qx_bounds_st* a, const qx_bounds_st* b);
QX_TESSALY_API int qx_subtractBoundsF(qx_boundsF_st* out, const qx_boundsF_st* a, const qx_boundsF_st* b);

QX_EXTERN_C_END

#endif

/* Colour-profile target tracker. Init learns the five dominant colours of a target rectangle
 * (3 bits per channel; the upper 30 % of the target is left out) and the column and row profiles
 * of how strongly they occur; each Search looks, in a window reaching 20 % of the target's size
 * beyond each edge of the previous position, for the displacement whose profiles match best,
 * moves there only when both distances are at most QX_TRACKING_MAX_DISTANCE, and then relearns
 * the profiles. The target keeps its width and height.
 *
 * A tracker is used by one thread at a time; trackers share nothing, so different trackers may
 * run on different threads. The QX_V2_ functions behave as the QX_V3_ ones and differ only in the
 * names of their call-stack log lines. */
#ifndef QX_TRACKER_TRACKING_H
#define QX_TRACKER_TRACKING_H

#include <stdint.h>

#include <qx/export.h>
#include <qx/image/bitmap.h>
#include <qx/image/geometry.h>

#ifdef __cplusplus
class qx_CBTracking_ct;
#else
typedef struct qx_CBTracking_ct qx_CBTracking_ct;
#endif

/* Search result when a search was made (the move accepted or rejected). */
#define QX_TRACKING_SEARCHED 1000
/* Search result when the window leaves no room to move (the target spans the frame). */
#define QX_TRACKING_NO_ROOM 1
/* A move is accepted when its column and row distances are both at most this. */
#define QX_TRACKING_MAX_DISTANCE 2.5f
/* Distance reported when no candidate was examined. */
#define QX_TRACKING_NO_DISTANCE 9999999.0f

/* What the last search of a tracker found, for a host that judges a result. */
typedef struct qx_trackingResult_st {
    int32_t result;         /* result of the last Search (1000 or 1); 0 when none since Init */
    int32_t accepted;       /* 1 when the target moved to the best candidate (possibly by zero),
                               0 when the move was rejected or no search was made */
    float columnDistance;   /* best candidate's column distance, QX_TRACKING_NO_DISTANCE if none */
    float rowDistance;      /* best candidate's row distance, QX_TRACKING_NO_DISTANCE if none */
    qx_rect_st best;        /* best candidate's rectangle (width 0 when none) */
    qx_rect_st output;      /* the rectangle Search returned */
} qx_trackingResult_st;

QX_EXTERN_C_BEGIN

/* Learns the target rectTarget of frame src (any depth; converted to 24 bits). With tracker null a
 * tracker of src's size is made; otherwise the given one learns the new target. Returns the
 * tracker, owned by the caller until QX_V3_TrackingFree, or null on failure (a null src or target,
 * a bitmap that does not verify or convert, a target of no area or not inside the frame, a frame
 * of another size than the tracker's, no memory; logged), after which a tracker passed in has
 * been destroyed: `t = QX_V3_TrackingInit(t, ...)` never leaks. */
QX_PURSEK_API qx_CBTracking_ct* QX_V3_TrackingInit(qx_CBTracking_ct* tracker, const qx_bitmap_st* src,
                                                   const qx_rect_st* rectTarget);

/* Searches frame src (of the tracker's size; any depth) around previous, the rectangle the last
 * Search (or Init) gave, and writes the new rectangle to output: the best candidate when accepted,
 * else previous. Returns 1000 after a search, 1 when there is no room to search (output =
 * previous). Refusals write nothing and keep the tracker as it was: -1 a null pointer, a code of
 * QX_BMP_Verify or of the conversion for src, -8 a frame of another size, -2 a previous rectangle
 * of no area or not inside the frame, -6 no memory. */
QX_PURSEK_API int QX_V3_TrackingSearch(qx_CBTracking_ct* tracker, const qx_bitmap_st* src,
                                       const qx_rect_st* previous, qx_rect_st* output);

/* Destroys the tracker; null is ignored. */
QX_PURSEK_API void QX_V3_TrackingFree(qx_CBTracking_ct* tracker);

QX_PURSEK_API qx_CBTracking_ct* QX_V2_TrackingInit(qx_CBTracking_ct* tracker, const qx_bitmap_st* src,
                                                   const qx_rect_st* rectTarget);
QX_PURSEK_API int QX_V2_TrackingSearch(qx_CBTracking_ct* tracker, const qx_bitmap_st* src,
                                       const qx_rect_st* previous, qx_rect_st* output);
QX_PURSEK_API void QX_V2_TrackingFree(qx_CBTracking_ct* tracker);

/* Fills out with what the last Search of the tracker (of either set) found; a refused Search
 * changes nothing, Init clears it. 0, or -1 for a null pointer. */
QX_PURSEK_API int QX_V3_TrackingGetResult(const qx_CBTracking_ct* tracker, qx_trackingResult_st* out);

/* A first guess of a target around a point: output = (x - 40, y - 40, 80, 80), not clipped to the
 * picture. 0, a code of QX_BMP_Verify for src, -11 for a null point, -12 for a null output. */
QX_PURSEK_API int QX_DetectTarget(const qx_bitmap_st* src, const qx_point_st* point, qx_rect_st* output);

QX_EXTERN_C_END

#endif

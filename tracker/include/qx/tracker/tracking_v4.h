/* Appearance tracker for real footage. Init learns how a target rectangle looks (a template of its
 * brightness and colour differences, and its colours against its surroundings); each Search finds
 * it in another frame by normalised correlation and colour likelihood over a window around the
 * position its motion predicts, at a few sizes and widths, and reports how sure it is. The box
 * follows the target's size and width; the learned look adapts slowly while the target is clearly
 * found and is checked against the look learned at Init, so that drift onto a look-alike or an
 * occluder lowers the confidence instead of moving the model.
 *
 * Frames may come in any order the host likes (forward, or backward from a later anchor): the
 * motion model only assumes that consecutive Searches see neighbouring frames.
 *
 * A tracker is used by one thread at a time; trackers share nothing, so different trackers may run
 * on different threads. */
#ifndef QX_TRACKER_TRACKING_V4_H
#define QX_TRACKER_TRACKING_V4_H

#include <stdint.h>

#include <qx/export.h>
#include <qx/image/bitmap.h>
#include <qx/image/geometry.h>

#ifdef __cplusplus
class qx_V4Tracking_ct;
#else
typedef struct qx_V4Tracking_ct qx_V4Tracking_ct;
#endif

/* States of a result. A Search returns one of the last three. */
#define QX_V4_ANCHORED 0  /* after Init: the box is the target that was learned */
#define QX_V4_FOUND 1     /* the target is in the box (confidence 0.5 or more) */
/* something like the target is in the box, the target is partly hidden, or something else passes
 * over it (confidence below 0.5) */
#define QX_V4_UNCERTAIN 2
#define QX_V4_LOST 3      /* the target was not seen; the box is where its motion would take it */

/* What the last Init or Search of a tracker found. */
typedef struct qx_V4_trackingResult_st {
    int32_t state;       /* QX_V4_ANCHORED, QX_V4_FOUND, QX_V4_UNCERTAIN or QX_V4_LOST */
    float confidence;    /* 0 to 1: how sure the tracker is that the box holds the target (1 after Init);
                            1 only for a clear match with no rival near, on the path of the motion
                            learned and looking as the target usually does; it falls with a rival's
                            score, the distance off the path, a move against the motion and the
                            distance from the look learned at Init */
    qx_rect_st box;      /* the best estimate, inside the frame (also what Search wrote) */
    qx_rect_st cover;    /* where the target may be: the box when found; when uncertain or lost, the box
                            widened by the motion seen so far and the frames since it was last found;
                            inside the frame */
    float appearance;    /* 0 to 1: likeness of the box to the target as learned at Init */
    float ambiguity;     /* 0 to 1: how close the best rival position in the window came to the box
                            (near 1: a look-alike is as good a match) */
    float velocityX;     /* motion estimate in pixels per Search, in the order the frames came */
    float velocityY;
    int32_t searches;    /* Searches since Init */
    int32_t unsure;      /* consecutive Searches up to the last one that did not find the target
                            (0 when the last one found it) */
} qx_V4_trackingResult_st;

QX_EXTERN_C_BEGIN

/* Learns the target rectTarget of frame src (any depth the V3 tracker accepts). With tracker null a
 * tracker is made; otherwise the given one forgets everything and learns the new target (src may
 * then have another size). Returns the tracker, owned by the caller until QX_V4_TrackingFree, or
 * null on failure (a null src or target, a bitmap that does not verify or convert, a target of no
 * area or not inside the frame, no memory; logged), after which a tracker passed in has been
 * destroyed: `t = QX_V4_TrackingInit(t, ...)` never leaks. */
QX_PURSEK_API qx_V4Tracking_ct* QX_V4_TrackingInit(qx_V4Tracking_ct* tracker, const qx_bitmap_st* src,
                                                   const qx_rect_st* rectTarget);

/* Finds the target in frame src (of the size of the Init frame; any depth) and writes the best
 * estimate to output (inside the frame). Returns QX_V4_FOUND, QX_V4_UNCERTAIN or QX_V4_LOST;
 * QX_V4_TrackingGetResult tells more. Refusals write nothing and keep the tracker as it was:
 * -1 a null pointer, a code of QX_BMP_Verify or of the conversion for src, -8 a frame of another
 * size, -6 no memory. */
QX_PURSEK_API int QX_V4_TrackingSearch(qx_V4Tracking_ct* tracker, const qx_bitmap_st* src, qx_rect_st* output);

/* Destroys the tracker; null is ignored. */
QX_PURSEK_API void QX_V4_TrackingFree(qx_V4Tracking_ct* tracker);

/* Fills out with what the last Init or Search found (a refused Search changes nothing).
 * 0, or -1 for a null pointer. */
QX_PURSEK_API int QX_V4_TrackingGetResult(const qx_V4Tracking_ct* tracker, qx_V4_trackingResult_st* out);

QX_EXTERN_C_END

#endif

// The flat exports of Pursek: argument checks, call-stack and result log lines, and the shim that
// keeps every exception inside the library.
#include <qx/support/trace.h>
#include <qx/tracker/tracking.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>

#include "cb_tracking.h"
#include "export_checks.h"

namespace {

using qx::tracker::guarded;
using qx::tracker::insideFrame;
using qx::tracker::usable;

// QX_DetectTarget's refusals after the bitmap's own.
constexpr int kNullPoint = -11;
// Point is tested before output, so a call with both null gets -11, and -12 means that the point
// at least was there.
constexpr int kNullOutput = -12;

// A failing Init destroys the tracker it was given, so that `t = Init(t, ...)` never leaks:
// `owned` takes it over first and releases it only on success.
qx_CBTracking_ct* trackingInit(const char* name, qx_CBTracking_ct* tracker, const qx_bitmap_st* src,
                               const qx_rect_st* target) {
    // Declared before `owned`, so on a failing path the tracker is destroyed while this guard is
    // still alive.
    log_callStack_ct guard(name);
    // From here every return but the last deletes the tracker passed in, and so does an exception
    // as it unwinds. After a null result the caller's old pointer is dead and must be neither
    // searched with nor freed.
    std::unique_ptr<qx_CBTracking_ct> owned(tracker);
    if (!src) {
        QX_DBG::LogNL(QX_LOG_ERROR, "pbmSrc is a null pointer!");
        return nullptr;
    }
    if (!target) {
        QX_DBG::LogNL(QX_LOG_ERROR, "prcTarget is a null pointer!");
        return nullptr;
    }
    // Comes before the size and rectangle checks, which rely on the bitmap's width and height.
    if (const int status = usable(src); status < 0) {
        QX_DBG::Log(QX_LOG_ERROR, "pbmSrc is not a usable bitmap (%d)!\r\n", status);
        return nullptr;
    }
    // A null tracker asks for a new one of the bitmap's size. An existing one is taught afresh but
    // keeps its frame size, so a 640x480 tracker given a 1280x720 bitmap is refused, and
    // destroyed.
    if (!owned) {
        owned = qx_CBTracking_ct::create(src->width, src->height);
        if (!owned) {
            QX_DBG::LogNL(QX_LOG_ERROR, "no memory for the tracker!");
            return nullptr;
        }
    } else if (owned->width() != src->width || owned->height() != src->height) {
        QX_DBG::Log(QX_LOG_ERROR, "pbmSrc is %dx%d, the tracker %dx%d!\r\n", src->width, src->height, owned->width(),
                    owned->height());
        return nullptr;
    }
    if (!insideFrame(*target, src->width, src->height)) {
        QX_DBG::Log(QX_LOG_ERROR, "prcTarget (%d, %d, %d, %d) is not inside the image!\r\n", target->x, target->y,
                    target->width, target->height);
        return nullptr;
    }
    // Only a negative value is a failure. The tracker is still owned here, so one whose learning
    // failed never reaches the caller.
    const int learned = owned->learn(src, *target);
    if (learned < 0) {
        QX_DBG::Log(QX_LOG_ERROR, "pbmSrc cannot be converted (%d)!\r\n", learned);
        return nullptr;
    }
    return owned.release();
}

// Unlike Init, this borrows the tracker: a refused search leaves it alive, still the caller's to
// free.
int trackingSearch(const char* name, qx_CBTracking_ct* tracker, const qx_bitmap_st* src, const qx_rect_st* previous,
                   qx_rect_st* output) {
    log_callStack_ct guard(name);
    QX_DBG::Trace("Endter Search");
    if (!tracker || !src || !previous || !output) {
        // Names the first null in parameter order, so with both tracker and bitmap null only the
        // tracker is logged.
        QX_DBG::LogNL(QX_LOG_ERROR, !tracker ? "tracker is a null pointer!"
                                    : !src   ? "pbmSrc is a null pointer!"
                                    : !previous ? "prcPrev is a null pointer!"
                                                : "prcOut is a null pointer!");
        return QX_IMG_ERR_NULL;
    }
    if (const int status = usable(src); status < 0) {
        QX_DBG::Log(QX_LOG_ERROR, "pbmSrc is not a usable bitmap (%d)!\r\n", status);
        return status;
    }
    // A frame of another size has its own code, QX_IMG_ERR_SIZE_MISMATCH; a previous rectangle
    // outside the frame gives QX_IMG_ERR_SIZE below.
    if (src->width != tracker->width() || src->height != tracker->height()) {
        QX_DBG::Log(QX_LOG_ERROR, "pbmSrc is %dx%d, the tracker %dx%d!\r\n", src->width, src->height, tracker->width(),
                    tracker->height());
        return QX_IMG_ERR_SIZE_MISMATCH;
    }
    if (!insideFrame(*previous, src->width, src->height)) {
        QX_DBG::Log(QX_LOG_ERROR, "prcPrev (%d, %d, %d, %d) is not inside the image!\r\n", previous->x, previous->y,
                    previous->width, previous->height);
        return QX_IMG_ERR_SIZE;
    }
    // Negative values are errors and go back unchanged. Zero and above is the search's own result,
    // and only then is output read for the log line.
    const int rv = tracker->search(src, *previous, output);
    if (rv < 0) {
        QX_DBG::Log(QX_LOG_ERROR, "pbmSrc cannot be converted (%d)!\r\n", rv);
        return rv;
    }
    QX_DBG::Log(QX_LOG_INFO, "@ QX.HT.Search: x=%d, y=%d, w=%d, h=%d, rv=%d\r\n", output->x, output->y, output->width,
                output->height, rv);
    return rv;
}

// The subtraction is done in 64 bits and pinned here, so a point at INT_MIN gives INT_MIN instead
// of overflowing when 40 is taken off.
int clampToInt(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, INT_MIN, INT_MAX)); }

}  // namespace

extern "C" {

QX_PURSEK_API qx_CBTracking_ct* QX_V3_TrackingInit(qx_CBTracking_ct* tracker, const qx_bitmap_st* src,
                                                   const qx_rect_st* rectTarget) {
    // Null stands for a refused argument and for an exception alike; the error log tells refusals
    // apart.
    return guarded<qx_CBTracking_ct*>(nullptr, [&] { return trackingInit("QX_V3_TrackingInit()", tracker, src, rectTarget); });
}

QX_PURSEK_API int QX_V3_TrackingSearch(qx_CBTracking_ct* tracker, const qx_bitmap_st* src, const qx_rect_st* previous,
                                       qx_rect_st* output) {
    return guarded<int>(QX_IMG_ERR_NOMEM, [&] { return trackingSearch("QX_V3_TrackingSearch()", tracker, src, previous, output); });
}

// Null is accepted, as delete ignores it. A tracker that a failing Init was given is already gone
// and must not come here.
QX_PURSEK_API void QX_V3_TrackingFree(qx_CBTracking_ct* tracker) { delete tracker; }

// The V2 entry points share the V3 code and tracker type; only the name handed to the log differs.
QX_PURSEK_API qx_CBTracking_ct* QX_V2_TrackingInit(qx_CBTracking_ct* tracker, const qx_bitmap_st* src,
                                                   const qx_rect_st* rectTarget) {
    return guarded<qx_CBTracking_ct*>(nullptr, [&] { return trackingInit("QX_V2_TrackingInit()", tracker, src, rectTarget); });
}

QX_PURSEK_API int QX_V2_TrackingSearch(qx_CBTracking_ct* tracker, const qx_bitmap_st* src, const qx_rect_st* previous,
                                       qx_rect_st* output) {
    return guarded<int>(QX_IMG_ERR_NOMEM, [&] { return trackingSearch("QX_V2_TrackingSearch()", tracker, src, previous, output); });
}

QX_PURSEK_API void QX_V2_TrackingFree(qx_CBTracking_ct* tracker) { delete tracker; }

QX_PURSEK_API int QX_V3_TrackingGetResult(const qx_CBTracking_ct* tracker, qx_trackingResult_st* out) {
    // Nothing is written to out when either pointer is null.
    if (!tracker || !out) return QX_IMG_ERR_NULL;
    *out = tracker->lastResult();
    return QX_IMG_OK;
}

// Looks at no pixels: the answer is a fixed box centred on the point. Point (100, 60) gives x 60,
// y 20, 80 wide and high. It is not trimmed to the bitmap, so (10, 10) gives x and y of -30.
QX_PURSEK_API int QX_DetectTarget(const qx_bitmap_st* src, const qx_point_st* point, qx_rect_st* output) {
    const int status = QX_BMP_Verify(src);
    if (status < 0) return status;
    if (!point) return kNullPoint;
    if (!output) return kNullOutput;
    constexpr int kHalf = 40;  // a first guess: 80 x 80 pixels around the point
    *output = {clampToInt(int64_t{point->x} - kHalf), clampToInt(int64_t{point->y} - kHalf), 2 * kHalf, 2 * kHalf};
    return 0;
}

}  // extern "C"

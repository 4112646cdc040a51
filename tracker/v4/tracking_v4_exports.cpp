// The flat QX_V4_ exports: argument checks, call-stack and error log lines, and the shim that
// keeps every exception inside the library.
#include <qx/support/trace.h>
#include <qx/tracker/tracking_v4.h>

#include <cstdint>
#include <memory>

#include "appearance_tracker.h"
#include "../export_checks.h"

namespace {

using qx::tracker::guarded;
using qx::tracker::insideFrame;
using qx::tracker::usable;

// A failing Init destroys the tracker it was given, so that `t = Init(t, ...)` never leaks.
qx_V4Tracking_ct* trackingInit(qx_V4Tracking_ct* tracker, const qx_bitmap_st* src, const qx_rect_st* target) {
    log_callStack_ct guard("QX_V4_TrackingInit()");
    // Ownership is taken before the first check, so each early return below, and an exception too,
    // deletes the tracker. After a failure the caller's old pointer is dead and must not be used
    // or freed again.
    std::unique_ptr<qx_V4Tracking_ct> owned(tracker);
    if (!src) {
        QX_DBG::LogNL(QX_LOG_ERROR, "pbmSrc is a null pointer!");
        return nullptr;
    }
    if (!target) {
        QX_DBG::LogNL(QX_LOG_ERROR, "prcTarget is a null pointer!");
        return nullptr;
    }
    // This has to come after the null check and before the size of src is used to judge the
    // target.
    if (const int status = usable(src); status < 0) {
        QX_DBG::Log(QX_LOG_ERROR, "pbmSrc is not a usable bitmap (%d)!\r\n", status);
        return nullptr;
    }
    if (!insideFrame(*target, src->width, src->height)) {
        QX_DBG::Log(QX_LOG_ERROR, "prcTarget (%d, %d, %d, %d) is not inside the image!\r\n", target->x, target->y,
                    target->width, target->height);
        return nullptr;
    }
    // A tracker passed in is taught the new target in place and its pointer is returned again; one
    // is created only for a null argument.
    if (!owned) owned = qx_V4Tracking_ct::create();
    if (const int learned = owned->learn(*src, *target); learned < 0) {
        QX_DBG::Log(QX_LOG_ERROR, "pbmSrc cannot be converted (%d)!\r\n", learned);
        return nullptr;
    }
    // Success hands ownership back to the caller, who ends it with QX_V4_TrackingFree or another
    // Init.
    return owned.release();
}

// Unlike trackingInit this only borrows the tracker, so a failed search leaves it alive and still
// the caller's to free.
int trackingSearch(qx_V4Tracking_ct* tracker, const qx_bitmap_st* src, qx_rect_st* output) {
    log_callStack_ct guard("QX_V4_TrackingSearch()");
    if (!tracker || !src || !output) {
        // Names the first null argument in parameter order, even if several are null.
        QX_DBG::LogNL(QX_LOG_ERROR, !tracker ? "tracker is a null pointer!"
                                    : !src   ? "pbmSrc is a null pointer!"
                                             : "prcOut is a null pointer!");
        return QX_IMG_ERR_NULL;
    }
    if (const int status = usable(src); status < 0) {
        QX_DBG::Log(QX_LOG_ERROR, "pbmSrc is not a usable bitmap (%d)!\r\n", status);
        return status;
    }
    // Frames must have the size the tracker reports, so a stream that changes resolution needs a
    // new Init.
    if (src->width != tracker->frameWidth() || src->height != tracker->frameHeight()) {
        QX_DBG::Log(QX_LOG_ERROR, "pbmSrc is %dx%d, the tracker %dx%d!\r\n", src->width, src->height,
                    tracker->frameWidth(), tracker->frameHeight());
        return QX_IMG_ERR_SIZE_MISMATCH;
    }
    const int state = tracker->search(*src, output);
    // Negative values are errors and are passed on unchanged; 0 and above are states of the
    // search, which the caller gets as the return value.
    if (state < 0) {
        QX_DBG::Log(QX_LOG_ERROR, "pbmSrc cannot be converted (%d)!\r\n", state);
        return state;
    }
    // Read after the search, so the line logs the box and confidence of this frame.
    const qx_V4_trackingResult_st& r = tracker->lastResult();
    QX_DBG::Log(QX_LOG_INFO, "@ QX.V4.Search: x=%d, y=%d, w=%d, h=%d, state=%d, confidence=%.3f\r\n", r.box.x, r.box.y,
                r.box.width, r.box.height, state, r.confidence);
    return state;
}

}  // namespace

extern "C" {

QX_PURSEK_API qx_V4Tracking_ct* QX_V4_TrackingInit(qx_V4Tracking_ct* tracker, const qx_bitmap_st* src,
                                                   const qx_rect_st* rectTarget) {
    // A null pointer is the result if an exception is stopped here; by then unwinding has already
    // destroyed the tracker passed in.
    return guarded<qx_V4Tracking_ct*>(nullptr, [&] { return trackingInit(tracker, src, rectTarget); });
}

QX_PURSEK_API int QX_V4_TrackingSearch(qx_V4Tracking_ct* tracker, const qx_bitmap_st* src, qx_rect_st* output) {
    // An exception stopped here is reported as QX_IMG_ERR_NOMEM, whatever its type.
    return guarded<int>(QX_IMG_ERR_NOMEM, [&] { return trackingSearch(tracker, src, output); });
}

// Null is accepted, as delete ignores it.
QX_PURSEK_API void QX_V4_TrackingFree(qx_V4Tracking_ct* tracker) { delete tracker; }

// Copies the result kept by the tracker without searching again, so it can be called repeatedly
// between frames.
QX_PURSEK_API int QX_V4_TrackingGetResult(const qx_V4Tracking_ct* tracker, qx_V4_trackingResult_st* out) {
    if (!tracker || !out) return QX_IMG_ERR_NULL;
    *out = tracker->lastResult();
    return QX_IMG_OK;
}

}  // extern "C"

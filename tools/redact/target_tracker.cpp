/*
 * Wraps the library's tracker handle and translates rectangles and states between its types and
 * the tool's. anchor creates or replaces the handle and must succeed before search can work;
 * search advances the tracker by one frame and then reads the result in a second call.
 */
#include "target_tracker.h"

#include <qx/tracker/tracking_v4.h>

namespace qx_redact {
namespace {

qx_rect_st to_qx(const Rect& r) {
    qx_rect_st q;
    q.x = r.x;
    q.y = r.y;
    q.width = r.w;
    q.height = r.h;
    return q;
}

Rect from_qx(const qx_rect_st& q) { return {q.x, q.y, q.width, q.height}; }

TrackResult result_of(int state) {
    switch (state) {
        case QX_V4_ANCHORED: return TrackResult::anchored;
        case QX_V4_FOUND: return TrackResult::tracked;
        case QX_V4_UNCERTAIN: return TrackResult::uncertain;
        // A state without a case of its own counts as lost.
        default: return TrackResult::lost;
    }
}

}  // namespace

TargetTracker::~TargetTracker() { QX_V4_TrackingFree(m_tracker); }

bool TargetTracker::anchor(const qx_bitmap_st& frame, const Rect& rect, std::string* why) {
    const qx_rect_st target = to_qx(rect);
    // A failed Init destroys a tracker that was passed in, so the pointer is replaced either way.
    m_tracker = QX_V4_TrackingInit(m_tracker, &frame, &target);
    // The handle is then null, so search fails with a reason until another anchor succeeds.
    if (!m_tracker) *why = "the tracker could not learn the target";
    return m_tracker != nullptr;
}

bool TargetTracker::search(const qx_bitmap_st& frame, Sighting* out, std::string* why) {
    if (!m_tracker) {
        *why = "the tracker was not started";
        return false;
    }
    qx_rect_st found{};
    const int rc = QX_V4_TrackingSearch(m_tracker, &frame, &found);
    // Any other code goes on to the state below, which can still say lost.
    if (rc < 0) {
        *why = "the tracker refused the frame (code " + std::to_string(rc) + ")";
        return false;
    }
    qx_V4_trackingResult_st last{};
    QX_V4_TrackingGetResult(m_tracker, &last);
    // Set for a lost target too: it says that a walk visited this frame, and join_sightings tells
    // an unvisited frame from a lost target by it.
    out->seen = true;
    out->result = result_of(last.state);
    out->confidence = last.confidence;
    out->box = from_qx(last.box);
    out->cover = from_qx(last.cover);
    return true;
}

}  // namespace qx_redact

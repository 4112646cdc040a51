#include "target_tracker.h"

#include <algorithm>
#include <utility>

#include <qx/analysis/filters.h>
#include <qx/tracker/tracking.h>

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

}  // namespace

TargetTracker::~TargetTracker() { QX_V3_TrackingFree(m_tracker); }

TargetTracker::TargetTracker(TargetTracker&& other) noexcept : m_tracker(std::exchange(other.m_tracker, nullptr)) {}

TargetTracker& TargetTracker::operator=(TargetTracker&& other) noexcept {
    if (this != &other) {
        QX_V3_TrackingFree(m_tracker);
        m_tracker = std::exchange(other.m_tracker, nullptr);
    }
    return *this;
}

bool TargetTracker::anchor(const qx_bitmap_st& frame, const Rect& rect) {
    const qx_rect_st target = to_qx(rect);
    // A failed Init destroys a tracker that was passed in, so the pointer is replaced either way.
    m_tracker = QX_V3_TrackingInit(m_tracker, &frame, &target);
    return m_tracker != nullptr;
}

bool TargetTracker::follow(const qx_bitmap_st& frame, Rect* rect, TrackResult* result, std::string* why) {
    if (!m_tracker) {
        *why = "the tracker was not started";
        return false;
    }
    const qx_rect_st previous = to_qx(*rect);
    qx_rect_st found = previous;
    const int rc = QX_V3_TrackingSearch(m_tracker, &frame, &previous, &found);
    if (rc == QX_TRACKING_NO_ROOM) {
        *result = TrackResult::no_room;
        return true;
    }
    if (rc != QX_TRACKING_SEARCHED) {
        *why = "the tracker refused the frame (code " + std::to_string(rc) + ")";
        return false;
    }
    qx_trackingResult_st last{};
    QX_V3_TrackingGetResult(m_tracker, &last);
    *result = last.accepted ? TrackResult::accepted : TrackResult::rejected;
    *rect = from_qx(found);
    return true;
}

bool apply_mosaic(qx_bitmap_st* frame, const Rect& rect, int block) {
    if (rect.empty()) return true;
    qx_rect_st r = to_qx(rect);
    return QX_Filter_Mosaic(frame, frame, &r, block) >= 0;
}

int default_block_size(int width, int height) { return std::max(8, std::min(width, height) / 30); }

}  // namespace qx_redact

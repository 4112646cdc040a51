// Pursek's colour-profile tracker behind the comparison's tracker interface.
#include <qx/tracker/tracking.h>

#include "tracking_set_trackers.h"

namespace tracking_set {
namespace {

struct QxTrackerFree {
    void operator()(qx_CBTracking_ct* t) const { QX_V3_TrackingFree(t); }
};

qx_bitmap_st view(const cv::Mat& frame) {
    qx_bitmap_st b{};
    QX_BMP_SetInfo(&b, frame.cols, frame.rows, 24, static_cast<int>(frame.step[0]), frame.data);
    return b;
}

qx_rect_st to_qx(const cv::Rect& r) { return {r.x, r.y, r.width, r.height}; }

class QxV3Tracker final : public TrackerUnderTest {
public:
    bool init(const cv::Mat& frame, const cv::Rect& box) override {
        const qx_bitmap_st b = view(frame);
        m_rect = to_qx(box);
        m_tracker.reset(QX_V3_TrackingInit(m_tracker.release(), &b, &m_rect));
        return m_tracker != nullptr;
    }

    bool update(const cv::Mat& frame, cv::Rect* box) override {
        const qx_bitmap_st b = view(frame);
        qx_rect_st out{};
        if (QX_V3_TrackingSearch(m_tracker.get(), &b, &m_rect, &out) < 0) return false;
        m_rect = out;
        *box = cv::Rect(out.x, out.y, out.width, out.height);
        return true;
    }

private:
    std::unique_ptr<qx_CBTracking_ct, QxTrackerFree> m_tracker;
    qx_rect_st m_rect{};
};

}  // namespace

std::unique_ptr<TrackerUnderTest> make_qx_v3() { return std::make_unique<QxV3Tracker>(); }

}  // namespace tracking_set

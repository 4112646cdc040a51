// Pursek's colour-profile tracker behind the comparison's tracker interface.
#include <qx/tracker/tracking.h>

#include "tracking_set_qx_view.h"
#include "tracking_set_trackers.h"

namespace tracking_set {
namespace {

struct QxTrackerFree {
    void operator()(qx_CBTracking_ct* t) const { QX_V3_TrackingFree(t); }
};

class QxV3Tracker final : public TrackerUnderTest {
public:
    // Starts over on an existing object too: the box given replaces the remembered one, whatever
    // the earlier search left there.
    bool init(const cv::Mat& frame, const cv::Rect& box) override {
        const qx_bitmap_st b = qx_view(frame);
        m_rect = to_qx(box);
        // release() hands over the old handle before reset() stores the new one, so reset() finds
        // nothing to free. On the first init the handle passed is null.
        m_tracker.reset(QX_V3_TrackingInit(m_tracker.release(), &b, &m_rect));
        return m_tracker != nullptr;
    }

    bool update(const cv::Mat& frame, cv::Rect* box, bool* saysLost) override {
        *saysLost = false;
        const qx_bitmap_st b = qx_view(frame);
        qx_rect_st out{};
        // The search starts from the last box found. A negative result returns before m_rect is
        // changed, so the next frame searches from that same box again.
        if (QX_V3_TrackingSearch(m_tracker.get(), &b, &m_rect, &out) < 0) return false;
        m_rect = out;
        *box = from_qx(out);
        return true;
    }

private:
    std::unique_ptr<qx_CBTracking_ct, QxTrackerFree> m_tracker;
    qx_rect_st m_rect{};
};

}  // namespace

std::unique_ptr<TrackerUnderTest> make_qx_v3() { return std::make_unique<QxV3Tracker>(); }

}  // namespace tracking_set

// Pursek's appearance tracker behind the comparison's tracker interface. Its box is scored also
// when it says the target is lost (the box is then where the motion would take the target).
#include <qx/tracker/tracking_v4.h>

#include <memory>

#include "tracking_set_qx_view.h"
#include "tracking_set_trackers.h"

namespace tracking_set {
namespace {

struct V4Free {
    void operator()(qx_V4Tracking_ct* t) const { QX_V4_TrackingFree(t); }
};

class QxV4Tracker final : public TrackerUnderTest {
public:
    bool init(const cv::Mat& frame, const cv::Rect& box) override {
        const qx_bitmap_st b = qx_view(frame);
        const qx_rect_st r = to_qx(box);
        // The old handle is released into the call and the returned one takes its place, so the
        // unique_ptr does not free a handle it has already given away.
        m_tracker.reset(QX_V4_TrackingInit(m_tracker.release(), &b, &r));
        return m_tracker != nullptr;
    }

    bool update(const cv::Mat& frame, cv::Rect* box, bool* saysLost) override {
        const qx_bitmap_st b = qx_view(frame);
        qx_rect_st out{};
        // Unlike the V3 adapter, no previous box is passed in. The lost flag is set before the
        // negative check, so the caller gets a defined value on both ways out.
        const int state = QX_V4_TrackingSearch(m_tracker.get(), &b, &out);
        *saysLost = state == QX_V4_LOST;
        if (state < 0) return false;
        *box = from_qx(out);
        qx_V4_trackingResult_st result{};
        // The report is renewed only after a search that gave a box, so a refused frame leaves the
        // previous one standing. If the result cannot be fetched, it falls back to an empty state
        // and confidence -1.
        m_report = QX_V4_TrackingGetResult(m_tracker.get(), &result) == 0 ? report_of(result) : TrackerReport{};
        return true;
    }

    TrackerReport report() const override { return m_report; }

private:
    // A state outside the four cases yields the empty report, and its confidence is dropped with
    // it.
    static TrackerReport report_of(const qx_V4_trackingResult_st& r) {
        switch (r.state) {
            case QX_V4_ANCHORED: return {"anchored", r.confidence};
            case QX_V4_FOUND: return {"found", r.confidence};
            case QX_V4_UNCERTAIN: return {"uncertain", r.confidence};
            case QX_V4_LOST: return {"lost", r.confidence};
            default: return {};
        }
    }

    std::unique_ptr<qx_V4Tracking_ct, V4Free> m_tracker;
    TrackerReport m_report;
};

}  // namespace

std::unique_ptr<TrackerUnderTest> make_qx_v4() { return std::make_unique<QxV4Tracker>(); }

}  // namespace tracking_set

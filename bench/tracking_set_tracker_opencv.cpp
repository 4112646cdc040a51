// OpenCV's CSRT and KCF (contrib tracking module) behind the comparison's tracker interface.
#include <opencv2/tracking.hpp>

#include "tracking_set_trackers.h"

namespace tracking_set {
namespace {

// With OpenCV's trackers the lost flag is just the opposite of the return value, so there is no
// state here where a box still comes with a lost report.
class OpenCvTracker final : public TrackerUnderTest {
public:
    explicit OpenCvTracker(cv::Ptr<cv::Tracker> tracker) : m_tracker(std::move(tracker)) {}

    // cv::Tracker::init returns nothing, so true only means that it came back without throwing.
    bool init(const cv::Mat& frame, const cv::Rect& box) override {
        m_tracker->init(frame, box);
        return true;
    }

    bool update(const cv::Mat& frame, cv::Rect* box, bool* saysLost) override {
        const bool found = m_tracker->update(frame, *box);
        *saysLost = !found;
        return found;
    }

private:
    cv::Ptr<cv::Tracker> m_tracker;
};

}  // namespace

std::unique_ptr<TrackerUnderTest> make_csrt() {
    return std::make_unique<OpenCvTracker>(cv::TrackerCSRT::create());
}

std::unique_ptr<TrackerUnderTest> make_kcf() {
    return std::make_unique<OpenCvTracker>(cv::TrackerKCF::create());
}

}  // namespace tracking_set

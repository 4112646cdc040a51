// The single-object trackers the set compares. Each tracker object is used by the main thread
// only and holds no lock.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

namespace tracking_set {

// What a tracker says of the frame it last followed the target into, beyond its box.
struct TrackerReport {
    std::string state;       // the tracker's own word, e.g. "found", "uncertain", "lost"; empty: none
    double confidence = -1;  // 0 to 1; -1 when the tracker gives none
};

class TrackerUnderTest {
public:
    virtual ~TrackerUnderTest() = default;
    // Learns the target box of the first frame (BGR, 8 bits per channel). False on a refusal.
    virtual bool init(const cv::Mat& frame, const cv::Rect& box) = 0;
    // Follows the target into the next frame. False when the tracker has no box for it (it lost
    // the target or refused the frame); *saysLost is set when it reports the target lost, also
    // when it still gives a box.
    virtual bool update(const cv::Mat& frame, cv::Rect* box, bool* saysLost) = 0;
    // The state and confidence of the last update that gave a box, for trackers that report them.
    virtual TrackerReport report() const { return {}; }
};

struct TrackerEntry {
    std::string name;  // method name on the command line and in the tables
    std::string what;  // one line for the table's title
    std::unique_ptr<TrackerUnderTest> (*make)();
};

// Every tracker of the comparison, in table order; "kcf" is the time reference.
const std::vector<TrackerEntry>& tracker_table();

std::unique_ptr<TrackerUnderTest> make_qx_v3();
std::unique_ptr<TrackerUnderTest> make_qx_v4();
std::unique_ptr<TrackerUnderTest> make_csrt();
std::unique_ptr<TrackerUnderTest> make_kcf();

}  // namespace tracking_set

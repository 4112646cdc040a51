// How boxes are scored against the truth. Pure functions, any thread.
#pragma once

#include <opencv2/core.hpp>

namespace tracking_set {

// Intersection over union; 0 when either box is empty.
double iou(const cv::Rect& a, const cv::Rect& b);

// The share of the true box that the cover rectangle hides (0 .. 1).
double covered_share(const cv::Rect& truth, const cv::Rect& cover);

// A box counts as a success from this overlap on.
constexpr double kSuccessIou = 0.5;
// A frame counts as covered from this share of the true box on (the tool's goal).
constexpr double kCoveredShare = 0.95;
// Less than this share of the true box hidden is a leak.
constexpr double kLeakShare = 0.5;

}  // namespace tracking_set

/*
 * Compares two rectangles by area, dividing their overlap by their union or by the true box alone,
 * and gives 0 when that divisor is empty.
 */
#include "tracking_set_measures.h"

namespace tracking_set {

double iou(const cv::Rect& a, const cv::Rect& b) {
    const double inter = (a & b).area();
    const double uni = static_cast<double>(a.area()) + b.area() - inter;
    return uni > 0 ? inter / uni : 0.0;
}

double covered_share(const cv::Rect& truth, const cv::Rect& cover) {
    if (truth.area() <= 0) return 0.0;
    return static_cast<double>((truth & cover).area()) / truth.area();
}

}  // namespace tracking_set

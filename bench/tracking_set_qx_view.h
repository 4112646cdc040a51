// OpenCV pictures and boxes as the Pursek trackers take them. Any thread.
#pragma once

#include <qx/image/bitmap.h>
#include <qx/image/geometry.h>

#include <opencv2/core.hpp>

namespace tracking_set {

// A 24-bit view of a BGR picture; the picture keeps the pixels.
inline qx_bitmap_st qx_view(const cv::Mat& frame) {
    qx_bitmap_st b{};
    QX_BMP_SetInfo(&b, frame.cols, frame.rows, 24, static_cast<int>(frame.step[0]), frame.data);
    return b;
}

inline qx_rect_st to_qx(const cv::Rect& r) { return {r.x, r.y, r.width, r.height}; }
inline cv::Rect from_qx(const qx_rect_st& r) { return {r.x, r.y, r.width, r.height}; }

}  // namespace tracking_set

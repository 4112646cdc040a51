#include "pick_view.h"

#include <algorithm>
#include <cstdint>

namespace qx_redact {
namespace {

constexpr int kTitleBarRoom = 48;  // a window manager's title bar and border above the picture
constexpr int kMinWindowSide = 16;

// `value` * `to` / `from`, rounded to the nearest whole number.
int rescale(int value, int to, int from) {
    return static_cast<int>((static_cast<int64_t>(value) * to + from / 2) / from);
}

}  // namespace

PickPoint PickView::to_picture(PickPoint p) const {
    return {rescale(std::clamp(p.x, 0, window_width), picture_width, window_width),
            rescale(std::clamp(p.y, 0, window_height), picture_height, window_height)};
}

Rect PickView::to_window(const Rect& r) const {
    const int left = rescale(r.x, window_width, picture_width);
    const int top = rescale(r.y, window_height, picture_height);
    return {left, top, rescale(r.right(), window_width, picture_width) - left,
            rescale(r.bottom(), window_height, picture_height) - top};
}

PickView fit_view(int width, int height, int screen_width, int screen_height) {
    const int room_w = std::max(screen_width, kMinWindowSide);
    const int room_h = std::max(screen_height - kTitleBarRoom, kMinWindowSide);
    PickView view{width, height, width, height};
    // The larger of the two shrink factors, applied to both sides, keeps the picture's shape.
    if (static_cast<int64_t>(width) * room_h >= static_cast<int64_t>(height) * room_w) {
        if (width > room_w) view = {width, height, room_w, std::max(1, rescale(height, room_w, width))};
    } else if (height > room_h) {
        view = {width, height, std::max(1, rescale(width, room_h, height)), room_h};
    }
    return view;
}

}  // namespace qx_redact

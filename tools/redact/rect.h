// Integer rectangles of the tool (x, y, width, height; right and bottom exclusive).
#pragma once

#include <algorithm>

namespace qx_redact {

struct Rect {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;

    int right() const { return x + w; }
    int bottom() const { return y + h; }
    bool empty() const { return w <= 0 || h <= 0; }
    long long area() const { return empty() ? 0 : static_cast<long long>(w) * h; }
    bool operator==(const Rect&) const = default;
};

inline Rect intersect(const Rect& a, const Rect& b) {
    const int left = std::max(a.x, b.x);
    const int top = std::max(a.y, b.y);
    const int right = std::min(a.right(), b.right());
    const int bottom = std::min(a.bottom(), b.bottom());
    if (right <= left || bottom <= top) return {left, top, 0, 0};
    return {left, top, right - left, bottom - top};
}

// Grows each side by `margin` pixels (shrinks for a negative margin).
inline Rect expand(const Rect& r, int margin) {
    return {r.x - margin, r.y - margin, r.w + 2 * margin, r.h + 2 * margin};
}

inline bool contains(const Rect& outer, const Rect& inner) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.right() <= outer.right() &&
           inner.bottom() <= outer.bottom();
}

// Intersection over union, 0 when both are empty.
inline double iou(const Rect& a, const Rect& b) {
    const long long common = intersect(a, b).area();
    const long long total = a.area() + b.area() - common;
    return total > 0 ? static_cast<double>(common) / static_cast<double>(total) : 0.0;
}

// `r`, a rectangle of a picture of `width` x `height`, in that picture turned by `turns` clockwise
// quarter turns (0 to 3).
inline Rect turned(const Rect& r, int turns, int width, int height) {
    switch (turns & 3) {
        case 1: return {height - r.y - r.h, r.x, r.h, r.w};
        case 2: return {width - r.x - r.w, height - r.y - r.h, r.w, r.h};
        case 3: return {r.y, width - r.x - r.w, r.h, r.w};
        default: return r;
    }
}

}  // namespace qx_redact

#include "cover_area.h"

#include <algorithm>

namespace qx_redact {

int cover_margin(int size) { return std::clamp(size / 10, 2, 16); }

Rect with_margin(const Rect& r) {
    const int mx = cover_margin(r.w), my = cover_margin(r.h);
    return {r.x - mx, r.y - my, r.w + 2 * mx, r.h + 2 * my};
}

CoverArea::CoverArea(int frame_width, int frame_height, bool fail_secure)
    : m_frame{0, 0, frame_width, frame_height}, m_fail_secure(fail_secure) {}

Rect CoverArea::next(const Rect& box, TrackResult result) {
    const Rect tracked = with_margin(box);
    if (!m_fail_secure || !is_lost(result)) {
        m_lost = 0;
        return intersect(tracked, m_frame);
    }
    ++m_lost;
    // Growth stops once the cover spans the frame; capping the count keeps the sums small.
    const long long max_steps = 8LL * (m_frame.w + m_frame.h) / std::max(1, std::min(box.w, box.h)) + 8;
    const long long steps = std::min<long long>(m_lost, max_steps);
    const long long grow_w = steps * box.w / 4;
    const long long grow_h = steps * box.h / 4;
    const long long left = tracked.x - grow_w / 2;
    const long long top = tracked.y - grow_h / 2;
    const long long right = static_cast<long long>(tracked.right()) + (grow_w - grow_w / 2);
    const long long bottom = static_cast<long long>(tracked.bottom()) + (grow_h - grow_h / 2);
    const Rect grown{static_cast<int>(std::max<long long>(left, m_frame.x)),
                     static_cast<int>(std::max<long long>(top, m_frame.y)),
                     static_cast<int>(std::min<long long>(right, m_frame.right()) - std::max<long long>(left, m_frame.x)),
                     static_cast<int>(std::min<long long>(bottom, m_frame.bottom()) - std::max<long long>(top, m_frame.y))};
    return grown;
}

}  // namespace qx_redact

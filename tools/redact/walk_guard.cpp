#include "walk_guard.h"

#include <algorithm>
#include <cmath>

namespace qx_redact {
namespace {

constexpr double kJumpShare = 0.4;        // a move this share of the box's size off the path is a jump
constexpr double kMinJump = 4;            // pixels; more than the trackers' own wobble
constexpr double kMinStep = 2;            // pixels
constexpr double kPathSpread = 0.5;       // the predicted path widens by this share of the speed per frame
constexpr double kVelocityRate = 0.4;     // share of a measured move that enters the velocity
constexpr double kStartShare = 0.4;       // a walk's first steps may move this share of the box more
constexpr int kStartSteps = 3;            // steps until the velocity is known
constexpr double kStepShare = 0.05;       // a doubtful walk's step must match the velocity to this share of the box

Rect unite(const Rect& a, const Rect& b) {
    if (a.empty()) return b;
    if (b.empty()) return a;
    const int left = std::min(a.x, b.x), top = std::min(a.y, b.y);
    return {left, top, std::max(a.right(), b.right()) - left, std::max(a.bottom(), b.bottom()) - top};
}

}  // namespace

WalkGuard::WalkGuard(const Rect& a)
    : m_cx(a.x + a.w / 2.0), m_cy(a.y + a.h / 2.0), m_w(a.w), m_h(a.h), m_last_x(m_cx), m_last_y(m_cy) {}

Rect WalkGuard::widened_by_motion(const Rect& r) const {
    const int mx = static_cast<int>(std::ceil(std::abs(m_vx))), my = static_cast<int>(std::ceil(std::abs(m_vy)));
    return {r.x - mx, r.y - my, r.w + 2 * mx, r.h + 2 * my};
}

Rect WalkGuard::predicted() const {
    const double cx = m_cx + m_vx * m_since, cy = m_cy + m_vy * m_since;
    const double spread = kPathSpread * m_since * std::max(1.0, std::hypot(m_vx, m_vy));
    return {static_cast<int>(std::floor(cx - m_w / 2 - spread)), static_cast<int>(std::floor(cy - m_h / 2 - spread)),
            static_cast<int>(std::ceil(m_w + 2 * spread)), static_cast<int>(std::ceil(m_h + 2 * spread))};
}

void WalkGuard::check(Sighting* s) {
    ++m_since;
    if (s->result != TrackResult::lost) {
        const double cx = s->box.x + s->box.w / 2.0, cy = s->box.y + s->box.h / 2.0;
        const double off = std::hypot(cx - (m_cx + m_vx * m_since), cy - (m_cy + m_vy * m_since));
        const double size = std::sqrt(m_w * m_h);  // a tall person's width alone would be too strict
        const double start = m_trusted < kStartSteps ? kStartShare * size : 0;
        const double allowed = std::max(kMinJump, kJumpShare * size) + start +
                               kPathSpread * (m_since - 1) * std::hypot(m_vx, m_vy);
        const double step_off = std::hypot(cx - m_last_x - m_vx, cy - m_last_y - m_vy);
        const bool on_path = off <= allowed;
        m_doubtful = m_doubtful ? !(on_path && step_off <= kMinStep + kStepShare * std::min(m_w, m_h)) : !on_path;
        m_last_x = cx;
        m_last_y = cy;
        if (!m_doubtful && s->result == TrackResult::tracked) {
            m_vx += kVelocityRate * ((cx - m_cx) / m_since - m_vx);
            m_vy += kVelocityRate * ((cy - m_cy) / m_since - m_vy);
            m_cx = cx;
            m_cy = cy;
            m_w = s->box.w;
            m_h = s->box.h;
            m_since = 0;
            ++m_trusted;
            s->cover = unite(s->cover, widened_by_motion(s->box));
            return;
        }
    }
    if (!m_doubtful) return;
    if (s->result == TrackResult::tracked) s->result = TrackResult::uncertain;
    s->cover = unite(s->cover, predicted());
}

}  // namespace qx_redact

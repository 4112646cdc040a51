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
constexpr double kPaceRate = 0.1;         // share of a measured move that enters the pace
constexpr double kBehindFade = 0.25;      // share of the shortfall behind the pace forgotten each frame
constexpr double kBehindShare = 0.2;      // a box this share of its size behind the pace has stayed behind

Rect unite(const Rect& a, const Rect& b) {
    if (a.empty()) return b;
    if (b.empty()) return a;
    const int left = std::min(a.x, b.x), top = std::min(a.y, b.y);
    return {left, top, std::max(a.right(), b.right()) - left, std::max(a.bottom(), b.bottom()) - top};
}

}  // namespace

WalkGuard::WalkGuard(const Rect& a, std::optional<Motion> known)
    : m_cx(a.x + a.w / 2.0),
      m_cy(a.y + a.h / 2.0),
      m_w(a.w),
      m_h(a.h),
      m_last_x(m_cx),
      m_last_y(m_cy),
      m_pace_x(m_cx),
      m_pace_y(m_cy) {
    if (!known) return;
    m_vx = known->vx;
    m_vy = known->vy;
    m_pace = *known;
    m_paced = true;
    m_trusted = kStartSteps;
}

Rect WalkGuard::moved_ahead(const Rect& r) const {
    const int mx = static_cast<int>(std::ceil(std::abs(m_vx))), my = static_cast<int>(std::ceil(std::abs(m_vy)));
    return {m_vx < 0 ? r.x - mx : r.x, m_vy < 0 ? r.y - my : r.y, r.w + mx, r.h + my};
}

Rect WalkGuard::predicted() const {
    const double cx = m_cx + m_vx * m_since, cy = m_cy + m_vy * m_since;
    const double spread = kPathSpread * m_since * std::max(1.0, std::hypot(m_vx, m_vy));
    return {static_cast<int>(std::floor(cx - m_w / 2 - spread)), static_cast<int>(std::floor(cy - m_h / 2 - spread)),
            static_cast<int>(std::ceil(m_w + 2 * spread)), static_cast<int>(std::ceil(m_h + 2 * spread))};
}

// Moves the pace on by a frame and tells whether the box at cx, cy has fallen behind it: a
// tracker that stays on something still while its target walks on. What the box falls short of
// the pace adds up, fading by a share each frame, so that a target slowing down gradually stays
// within reach and only a sudden stop adds up; getting ahead of the pace is a target speeding
// up, which the tracker followed, and the pace starts again from the box.
bool WalkGuard::fell_behind(double cx, double cy) {
    if (!m_paced) return false;
    const double speed = std::hypot(m_pace.vx, m_pace.vy);
    m_pace_x += m_pace.vx;
    m_pace_y += m_pace.vy;
    const double step = speed > 0 ? ((cx - m_last_x) * m_pace.vx + (cy - m_last_y) * m_pace.vy) / speed : 0;
    m_behind = speed < kSlowestPace ? 0 : std::max(0.0, (1 - kBehindFade) * m_behind + speed - step);
    if (m_behind == 0) {
        m_pace_x = cx;
        m_pace_y = cy;
    }
    return m_behind > std::max(kMinJump, kBehindShare * std::min(m_w, m_h));
}

void WalkGuard::doubt(Sighting* s) const {
    if (s->result == TrackResult::tracked) s->result = TrackResult::uncertain;
    const Rect expected = predicted();
    const Rect on_path{expected.x + (expected.w - s->box.w) / 2, expected.y + (expected.h - s->box.h) / 2, s->box.w,
                       s->box.h};
    s->confidence = std::min({s->confidence, kMostUncertain, static_cast<float>(iou(s->box, on_path))});
    s->cover = unite(s->cover, expected);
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
        const bool behind = fell_behind(cx, cy);
        const bool was_doubtful = m_doubtful;
        // A walk left behind is trusted again only once it has caught up with the pace.
        m_doubtful = m_doubtful ? !(on_path && step_off <= kMinStep + kStepShare * std::min(m_w, m_h)) || behind
                                : !on_path;
        if (!m_doubtful && behind) {
            // The pace is believed over the box: the target goes on from where the pace puts it.
            m_doubtful = true;
            m_cx = m_pace_x;
            m_cy = m_pace_y;
            m_vx = m_pace.vx;
            m_vy = m_pace.vy;
            m_since = 0;
        }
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
            if (was_doubtful) {
                // Back on the path: the pace starts again from here.
                m_pace = {m_vx, m_vy};
                m_pace_x = cx;
                m_pace_y = cy;
                m_behind = 0;
            } else {
                m_pace.vx += kPaceRate * (m_vx - m_pace.vx);
                m_pace.vy += kPaceRate * (m_vy - m_pace.vy);
            }
            s->cover = unite(s->cover, moved_ahead(s->box));
            return;
        }
    }
    if (!m_doubtful) return;
    doubt(s);
}

}  // namespace qx_redact

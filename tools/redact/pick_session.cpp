/*
 * Turns keys and mouse drags into a list of boxes, each with a target number and a frame. A drag
 * runs press, move, release: press stores the fixed corner, move follows the pointer, and release
 * builds the box between the two for the frame then shown. The finished list becomes an argument
 * line or target specs, in the same order.
 */
#include "pick_session.h"

#include <algorithm>
#include <cstdlib>

namespace qx_redact {

PickSession::PickSession(int width, int height, int frame_count, int frame, int first_id)
    : m_width(width), m_height(height), m_frame_count(frame_count), m_frame(frame), m_first_id(first_id) {}

std::optional<Rect> PickSession::dragging() const {
    if (!m_press) return std::nullopt;
    const PickPoint a = *m_press, b = m_pointer;
    return Rect{std::min(a.x, b.x), std::min(a.y, b.y), std::abs(a.x - b.x), std::abs(a.y - b.y)};
}

bool PickSession::step(int delta) {
    // From frame 95 of 100 a step of 10 lands on 99, and a second one returns false. m_frame_count
    // must be at least 1, or clamp gets an upper bound below its lower one.
    const int to = std::clamp(m_frame + delta, 0, m_frame_count - 1);
    if (to == m_frame) return false;
    m_frame = to;
    return true;
}

bool PickSession::on_key(PickKey key) {
    constexpr int kLongStep = 10;
    switch (key) {
        case PickKey::next: return step(1);
        case PickKey::previous: return step(-1);
        case PickKey::ten_on: return step(kLongStep);
        case PickKey::ten_back: return step(-kLongStep);
        case PickKey::first: return step(-m_frame);
        case PickKey::last: return step(m_frame_count - 1 - m_frame);
        case PickKey::remove_last:
            if (m_boxes.empty()) return false;
            m_boxes.pop_back();
            return true;
        case PickKey::accept:
            if (m_boxes.empty()) return false;
            m_state = PickState::accepted;
            return true;
        case PickKey::cancel: m_state = PickState::cancelled; return true;
    }
    return false;
}

bool PickSession::anchor_again(int id) {
    const bool known = std::any_of(m_boxes.begin(), m_boxes.end(), [id](const PickedBox& b) { return b.id == id; });
    if (known) m_again = id;
    return known;
}

PickPoint PickSession::clamped(PickPoint p) const {
    // The limit is the width itself, not width - 1, because points are edges between pixels: a
    // drag from 0 to m_width covers every column.
    return {std::clamp(p.x, 0, m_width), std::clamp(p.y, 0, m_height)};
}

int PickSession::next_id() const {
    int id = m_first_id;
    // With m_first_id 3 and boxes of targets 3 and 4 the next is 5; removing the only box of 4
    // frees that number again.
    for (const PickedBox& b : m_boxes) id = std::max(id, b.id + 1);
    return id;
}

void PickSession::press(PickPoint p) {
    m_press = clamped(p);
    m_pointer = *m_press;
}

void PickSession::move(PickPoint p) { m_pointer = clamped(p); }

bool PickSession::release(PickPoint p) {
    if (!m_press) return false;
    move(p);
    // Read before m_press is cleared, since dragging() is empty without it.
    const Rect r = *dragging();
    m_press.reset();
    // A mere click returns here with m_again still set, so a target chosen by digit waits for the
    // next real box.
    if (r.w < kMinBoxSide || r.h < kMinBoxSide) return false;
    const int id = m_again ? m_again : next_id();
    m_again = 0;
    // plan_targets takes one box per target and frame: the later one is what the user meant.
    std::erase_if(m_boxes, [&](const PickedBox& b) { return b.id == id && b.frame == m_frame; });
    m_boxes.push_back({id, r, m_frame});
    return true;
}

std::string picked_targets_line(const std::vector<PickedBox>& boxes) {
    std::string line;
    for (const PickedBox& b : boxes) {
        if (!line.empty()) line += ' ';
        line += "--target " + std::to_string(b.id) + ":" + std::to_string(b.rect.x) + "," + std::to_string(b.rect.y) +
                "," + std::to_string(b.rect.w) + "," + std::to_string(b.rect.h) + "@" + std::to_string(b.frame);
    }
    return line;
}

std::vector<TargetSpec> picked_target_specs(const std::vector<PickedBox>& boxes) {
    std::vector<TargetSpec> specs;
    for (const PickedBox& b : boxes) specs.push_back({b.id, b.rect, b.frame, true});
    return specs;
}

}  // namespace qx_redact

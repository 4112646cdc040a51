/*
 * Runs the tracker on tracking-size frames and hands its sightings to the path check. start() must
 * come before step(), which needs the guard created there.
 */
#include "walker.h"

namespace qx_redact {
namespace {

qx_bitmap_st bitmap_of(const BgrImage& img) {
    qx_bitmap_st b{};
    // The trackers only read the frame.
    QX_BMP_SetInfo(&b, img.width, img.height, 24, static_cast<int>(img.stride()),
                   const_cast<uint8_t*>(img.pixels.data()));
    return b;
}

}  // namespace

bool Walker::start(const BgrImage& frame, const Rect& rect, std::optional<Motion> known, std::string* why) {
    m_guard = std::make_unique<WalkGuard>(rect, known);
    return m_tracker.anchor(bitmap_of(frame), m_scale.to_tracking(rect), why);
}

bool Walker::step(const BgrImage& frame, Sighting* out, std::string* why) {
    if (!m_guard) {
        *why = "the walk was not started";
        return false;
    }
    if (!m_tracker.search(bitmap_of(frame), out, why)) return false;
    // Both rectangles are converted before the check, because the guard was given its anchor in
    // full-frame pixels and measures moves in them.
    out->box = m_scale.to_full(out->box);
    out->cover = m_scale.to_full(out->cover);
    m_guard->check(out);
    return true;
}

}  // namespace qx_redact

/*
 * Widens the previous rectangle by a margin on each side, clamps it to the image and derives from
 * the result how many positions to try on each axis.
 */
#include "search_window.h"

#include <algorithm>
#include <cstdint>

namespace qx::tracker {
namespace {

// Margin of one axis, in single precision as the window was tuned.
int64_t margin(int extent) { return static_cast<int64_t>(static_cast<float>(extent) * 0.4f * 0.5f); }

}  // namespace

SearchWindow searchWindow(const qx_rect_st& p, int imageWidth, int imageHeight) {
    const int64_t mx = margin(p.width), my = margin(p.height);
    const int64_t left = p.x - mx > 0 ? p.x - mx : 0;
    const int64_t top = p.y - my > 0 ? p.y - my : 0;
    const int64_t right = std::min<int64_t>(int64_t{p.x} + p.width + mx, imageWidth - 1);
    const int64_t bottom = std::min<int64_t>(int64_t{p.y} + p.height + my, imageHeight - 1);
    SearchWindow w{};
    w.left = static_cast<int>(left);
    w.top = static_cast<int>(top);
    w.right = static_cast<int>(right);
    w.bottom = static_cast<int>(bottom);
    // Width 50 at x 100 in a 640-wide image has margin 10, so left 90, right 160 and nx 20.
    w.nx = static_cast<int>(right - left - p.width);
    w.ny = static_cast<int>(bottom - top - p.height);
    // In a 150-wide image right is clamped to 149 and nx falls to 9, but the present position is
    // offset 10, so columns becomes 11 to include it.
    w.columns = std::max<int>(w.nx, static_cast<int>(p.x - left + 1));
    w.rows = std::max<int>(w.ny, static_cast<int>(p.y - top + 1));
    return w;
}

}  // namespace qx::tracker

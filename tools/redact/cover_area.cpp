#include "cover_area.h"

#include <algorithm>

namespace qx_redact {

int cover_margin(int size) { return std::clamp(size / 10, 2, 16); }

Rect with_margin(const Rect& r) {
    const int mx = cover_margin(r.w), my = cover_margin(r.h);
    return {r.x - mx, r.y - my, r.w + 2 * mx, r.h + 2 * my};
}

}  // namespace qx_redact

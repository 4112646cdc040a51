#include "cover_area.h"

#include <algorithm>
#include <cmath>

namespace qx_redact {
namespace {

constexpr double kUprightAspect = 1.5;  // boxes this many times taller than wide are people
constexpr double kSideShare = 0.16;     // of the width, on each side: a stride reaches past the box
constexpr double kHeadShare = 0.03;     // of an upright box's height, above it
constexpr double kFeetShare = 0.2;      // of an upright box's height, below it
constexpr double kAroundShare = 0.1;    // of the height, above and below any other box
constexpr int kWobble = 3;              // pixels the tracker's box moves about the target

int share(double part, int size) { return static_cast<int>(std::ceil(part * size)) + kWobble; }

// Rounds down to an even number (also below zero).
int even_floor(int v) { return v & ~1; }

}  // namespace

int cover_margin(int size) { return std::clamp(size / 10, 2, 16); }

Rect with_margin(const Rect& r) {
    const int mx = cover_margin(r.w), my = cover_margin(r.h);
    return {r.x - mx, r.y - my, r.w + 2 * mx, r.h + 2 * my};
}

Rect found_cover(const Rect& r) {
    const bool upright = r.h >= kUprightAspect * r.w;
    const int side = share(upright ? kSideShare : kAroundShare, r.w);
    const int above = share(upright ? kHeadShare : kAroundShare, r.h);
    const int below = share(upright ? kFeetShare : kAroundShare, r.h);
    // On even pixels: 4:2:0 video keeps one colour for each 2 x 2 pixels, and a cover edge
    // inside such a pair would blend the cover's colour with the picture's.
    const int left = even_floor(r.x - side), top = even_floor(r.y - above);
    const int right = even_floor(r.right() + side + 1), bottom = even_floor(r.bottom() + below + 1);
    return {left, top, right - left, bottom - top};
}

}  // namespace qx_redact

// Where a search looks: the window around the previous rectangle and its candidate counts.
#pragma once

#include <qx/image/geometry.h>

namespace qx::tracker {

struct SearchWindow {
    int left, top, right, bottom;  // right and bottom as the window arithmetic gives them
    int nx, ny;                    // candidate counts of that arithmetic; <= 0 means no room
    // Candidates actually examined: nx and ny stretched, where needed, so that the present
    // position is one of them (the clamp at the right and bottom edges can leave it out).
    int columns, rows;
};

// The window reaches trunc(w * 0.4 * 0.5) beyond the left and right edges (h likewise for top and
// bottom), clamped to column 0 and column imageWidth - 1 (row 0, row imageHeight - 1). previous
// must lie inside the image.
SearchWindow searchWindow(const qx_rect_st& previous, int imageWidth, int imageHeight);

}  // namespace qx::tracker

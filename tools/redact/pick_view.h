// How a frame of the --pick window sits on the screen: the whole picture, scaled down (never up)
// until the window fits the screen's usable area, and the mapping between window and picture
// pixels both ways.
#pragma once

#include "pick_session.h"
#include "rect.h"

namespace qx_redact {

struct PickView {
    int picture_width = 0;
    int picture_height = 0;
    int window_width = 0;
    int window_height = 0;

    // The picture pixel under window pixel `p` (rounded to the nearest pixel edge, so that a drag
    // from one window corner to the other covers the whole picture).
    PickPoint to_picture(PickPoint p) const;
    // Where the picture's rectangle `r` lies in the window.
    Rect to_window(const Rect& r) const;
};

// The view of a `width` x `height` picture on a usable screen area of `screen_width` x
// `screen_height` (room for the window's title bar is kept free).
PickView fit_view(int width, int height, int screen_width, int screen_height);

}  // namespace qx_redact

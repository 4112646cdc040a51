// What the --pick window draws over the picture: the box outlines and their target numbers.
#pragma once

#include <SDL.h>

#include "rect.h"

namespace qx_redact {

struct PickColor {
    Uint8 r, g, b;
};

// A two-pixel outline of `r` (window pixels) in `color`.
void draw_outline(SDL_Renderer* renderer, const Rect& r, PickColor color);

// `number` in small digits on a dark ground, its top-left corner at (x, y).
void draw_number(SDL_Renderer* renderer, int number, int x, int y, PickColor color);

}  // namespace qx_redact

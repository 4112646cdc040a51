// The margin the mosaic keeps around a tracked box: the tracker's box can trail a moving target
// by a pixel or two.
#pragma once

#include "rect.h"

namespace qx_redact {

// The margin added on each side of a tracked box of `size` pixels (width or height): a tenth of
// it, at least 2 and at most 16 pixels.
int cover_margin(int size);

// The tracked box with its margins.
Rect with_margin(const Rect& tracked);

}  // namespace qx_redact

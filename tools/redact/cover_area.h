// How far the mosaic reaches beyond a target's box. A box the user gave is where the target is;
// a box the tracker found is not quite: on a walking person it sits high and short (the template
// holds on to the head and body while the legs swing below), it is narrower than the stride, and
// it wobbles by a few pixels whatever the target's size.
#pragma once

#include "rect.h"

namespace qx_redact {

// The margin added on each side of a box the user gave, `size` pixels wide or high: a tenth of
// it, at least 2 and at most 16 pixels.
int cover_margin(int size);

// A box the user gave with its margins.
Rect with_margin(const Rect& given);

// A box the tracker found (or the union of the places a target may be) with its margins: a share
// of its size on each side and a few pixels for the wobble; an upright box (a person) grows most
// below, where the feet are, and little above.
Rect found_cover(const Rect& found);

}  // namespace qx_redact

// The size of the mosaic's blocks.
#pragma once

#include "rect.h"

namespace qx_redact {

// The mosaic block size for a cover when --block is not given: coarse enough to hide detail on
// large frames, but never more than a quarter of the cover's shorter side, so that a small target
// is cut into several blocks each way and its outline is not left to recognise.
int default_block_size(int width, int height, const Rect& cover);

}  // namespace qx_redact

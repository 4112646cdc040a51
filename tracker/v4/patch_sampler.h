// Resampling a region of a frame to the tracker's working size by area averaging: each output
// pixel is the mean of the source area it covers (a unit area when enlarging, which makes it a
// linear interpolation). Source pixels beyond the frame edge repeat the edge.
#pragma once

#include <vector>

#include "frame_view.h"

namespace qx::tracker {

struct RegionF {
    double x, y, width, height;  // frame pixels; may reach beyond the frame
};

// Planar B, G, R samples of width x height, row by row. Used by one thread at a time; no locks.
struct Patch {
    int width = 0, height = 0;
    std::vector<float> b, g, r;
};

// Samples region of frame into out (resized to width x height, both at least 1).
void samplePatch(const FrameView& frame, const RegionF& region, int width, int height, Patch* out);

}  // namespace qx::tracker

// One target followed by its own colour-profile tracker of the Pursek library.
// Used by the main thread only.
#pragma once

#include <string>

#include <qx/image/bitmap.h>

#include "rect.h"
#include "track_result.h"

class qx_CBTracking_ct;

namespace qx_redact {

class TargetTracker {
public:
    TargetTracker() = default;
    ~TargetTracker();
    TargetTracker(TargetTracker&& other) noexcept;
    TargetTracker& operator=(TargetTracker&& other) noexcept;

    // Learns the target `rect` of `frame` (again, when already started). False when the tracker
    // refuses it (then it is stopped).
    bool anchor(const qx_bitmap_st& frame, const Rect& rect);

    // Looks for the target in the next frame; `rect` is the position found (unchanged when the
    // move was rejected). False with a reason when the tracker refused the frame.
    bool follow(const qx_bitmap_st& frame, Rect* rect, TrackResult* result, std::string* why);

private:
    qx_CBTracking_ct* m_tracker = nullptr;
};

// Covers `rect` of the 24-bit `frame` with blocks of `block` pixels (in place). False when the
// mosaic filter refused the call.
bool apply_mosaic(qx_bitmap_st* frame, const Rect& rect, int block);

// The mosaic block size for a frame when --block is not given: fine enough to keep the shape
// of a small target, coarse enough to hide detail on large frames.
int default_block_size(int width, int height);

}  // namespace qx_redact

// The state of one tracker, which the host holds as an opaque pointer.
#pragma once

#include <qx/image/bitmap_object.h>
#include <qx/tracker/tracking.h>

#include <array>
#include <memory>
#include <vector>

#include "kernels/profile_kernels.h"

// The working frame (24-bit, packed rows), the dominant colours learned by Init and the reference
// profiles. Used by one thread at a time (the host's); no locks.
class qx_CBTracking_ct {
public:
    static constexpr int kSlots = 5;

    // A tracker for frames of width x height; null when the working image cannot be allocated.
    static std::unique_ptr<qx_CBTracking_ct> create(int width, int height);
    virtual ~qx_CBTracking_ct();
    qx_CBTracking_ct(const qx_CBTracking_ct&) = delete;
    qx_CBTracking_ct& operator=(const qx_CBTracking_ct&) = delete;

    int width() const { return working_.width; }
    int height() const { return working_.height; }

    // Learns the target of src (verified, of the tracker's size; target inside it). 0, or the
    // negative status of the frame's copy or conversion.
    int learn(const qx_bitmap_st* src, const qx_rect_st& target);
    // Searches src (verified, of the tracker's size) around previous (inside it). 1000 or 1 with
    // output written, or the negative status of the frame's copy or conversion.
    int search(const qx_bitmap_st* src, qx_rect_st previous, qx_rect_st* output);

    const qx_trackingResult_st& lastResult() const { return last_; }
    // Dominant colour of a slot, strongest first: index -1 and weight 0 when empty.
    int dominantIndex(int slot) const { return dominantIndex_[slot]; }
    float dominantWeight(int slot) const { return dominantWeight_[slot]; }

private:
    qx_CBTracking_ct() = default;
    int takeFrame(const qx_bitmap_st* src);
    void learnColours(const qx_rect_st& target);
    void learnReferences(const qx_rect_st& r);

    qx_bitmap_ct working_;
    int dominantIndex_[kSlots] = {-1, -1, -1, -1, -1};
    float dominantWeight_[kSlots] = {};
    // Weight of each colour index in units of one pixel count; totalUnits_ units weigh 1.
    std::array<int32_t, qx::tracker::kColourCount> unitOf_{};
    double totalUnits_ = 1;
    std::vector<double> columnReference_;  // by frame column, in weight units
    std::vector<double> rowReference_;     // by frame row, in weight units
    qx_trackingResult_st last_{};
};

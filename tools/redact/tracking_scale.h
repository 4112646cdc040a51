// The resolution the trackers work at: frames larger than 1280 x 720 are shrunk by a whole
// factor, so that the stored copies of a long 1080p or 4K video stay a fraction of its decoded
// size while a target keeps enough pixels to be told from its surroundings.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "image.h"
#include "rect.h"

namespace qx_redact {

class TrackingScale {
public:
    // The scale for frames of width x height.
    TrackingScale(int width, int height);

    int factor() const { return m_factor; }
    int width() const { return m_width; }    // of a tracking frame
    int height() const { return m_height; }

    // A full-frame rectangle in tracking pixels, grown outward to whole pixels and kept inside.
    Rect to_tracking(const Rect& r) const;
    // A tracking rectangle in full-frame pixels, inside the full frame.
    Rect to_full(const Rect& r) const;

    // `out` = the full-size 24-bit picture `bgr` (`stride` bytes per row), each tracking pixel
    // the mean of the full pixels it stands for.
    void shrink(const uint8_t* bgr, size_t stride, BgrImage* out) const;

private:
    int m_full_w;
    int m_full_h;
    int m_factor;
    int m_width;
    int m_height;
    std::vector<uint8_t> m_means;  // the mean of each sum of a whole block, for mid-sized factors
};

}  // namespace qx_redact

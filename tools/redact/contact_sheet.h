// The --preview contact sheet: 12 evenly spaced frames of the frames worked on, shrunk to
// thumbnails in a 4 x 3 grid, each with its frame number and the covered boxes drawn.
// Used by the main thread only.
#pragma once

#include <string>
#include <vector>

#include "image.h"
#include "rect.h"

namespace qx_redact {

// `count` frame numbers spread evenly over first..last (both included), ascending, without
// duplicates (fewer when the range holds fewer frames).
std::vector<int> evenly_spaced_frames(int first, int last, int count);

class ContactSheet {
public:
    static constexpr int kFrames = 12;
    static constexpr int kColumns = 4;
    static constexpr int kMaxThumbWidth = 320;

    // The sheet for frames first..last of a video of width x height.
    ContactSheet(int first, int last, int width, int height);

    bool wants(int frame) const;
    // Adds `frame` (a picture of the video's size with `stride` bytes per row) with `boxes` drawn;
    // box k gets colour k of the palette, so a target keeps its colour over the sheet.
    void add(int frame, const uint8_t* bgr, size_t stride, const std::vector<Rect>& boxes);

    const BgrImage& image() const { return m_sheet; }
    int thumb_width() const { return m_thumb_w; }
    int thumb_height() const { return m_thumb_h; }
    // Top-left corner of tile `index` on the sheet.
    int tile_x(int index) const;
    int tile_y(int index) const;

private:
    std::vector<int> m_frames;
    int m_src_w;
    int m_src_h;
    int m_thumb_w;
    int m_thumb_h;
    BgrImage m_sheet;
};

}  // namespace qx_redact

/*
 * Builds one picture up from tiles. The constructor picks the frames and sizes the sheet for them;
 * add() then finds a frame's tile from its position in the ascending m_frames, averages the
 * picture down into it, and draws the boxes and the number on top. Frames may arrive in any order,
 * because each has its fixed tile, and ones that were not picked are ignored. A tile whose frame
 * does not arrive stays background.
 */
#include "contact_sheet.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace qx_redact {
namespace {

constexpr int kGap = 6;            // sheet pixels between and around tiles
constexpr uint8_t kBackground = 40; // dark gray, so black or white frames still show their edges
constexpr int kDigitScale = 2;      // the 3 x 5 digits drawn twice as large

struct Bgr {
    uint8_t b, g, r;
};

// Box colours: bright and far apart, cycled for more targets.
constexpr std::array<Bgr, 6> kPalette = {{{0, 230, 255}, {255, 255, 0}, {255, 0, 255},
                                          {0, 255, 0},   {0, 128, 255}, {255, 128, 128}}};

// 3 x 5 digit glyphs, one row of three bits per entry (bit 2 = left column).
constexpr std::array<std::array<uint8_t, 5>, 10> kDigits = {{{7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7},
                                                            {7, 1, 7, 1, 7}, {5, 5, 7, 1, 1}, {7, 4, 7, 1, 7},
                                                            {7, 4, 7, 5, 7}, {7, 1, 1, 1, 1}, {7, 5, 7, 5, 7},
                                                            {7, 5, 7, 1, 7}}};

void put(BgrImage& img, int x, int y, Bgr c) {
    // Pixels outside the picture are dropped here, so fill() and the digits need no clipping of
    // their own.
    if (x < 0 || y < 0 || x >= img.width || y >= img.height) return;
    uint8_t* p = img.row(y) + 3 * x;
    p[0] = c.b;
    p[1] = c.g;
    p[2] = c.r;
}

void fill(BgrImage& img, const Rect& r, Bgr c) {
    for (int y = r.y; y < r.bottom(); ++y)
        for (int x = r.x; x < r.right(); ++x) put(img, x, y, c);
}

// Outline two pixels thick, clipped to `clip`.
void outline(BgrImage& img, const Rect& r, const Rect& clip, Bgr c) {
    for (int t = 0; t < 2; ++t) {
        const Rect e = expand(r, -t);
        for (int x = e.x; x < e.right(); ++x) {
            for (int y : {e.y, e.bottom() - 1})
                if (contains(clip, {x, y, 1, 1})) put(img, x, y, c);
        }
        for (int y = e.y; y < e.bottom(); ++y) {
            for (int x : {e.x, e.right() - 1})
                if (contains(clip, {x, y, 1, 1})) put(img, x, y, c);
        }
    }
}

// `value` must be 0 or more, since each character is used as an index into kDigits. A glyph cell
// is 8 pixels wide, three columns and a gap at double size, so 120 gets a black ground of 3 * 8 +
// 2 = 26 by 14 pixels.
void draw_number(BgrImage& img, int x0, int y0, int value) {
    const std::string text = std::to_string(value);
    const int glyph_w = 4 * kDigitScale;
    fill(img, {x0, y0, static_cast<int>(text.size()) * glyph_w + kDigitScale, 7 * kDigitScale}, {0, 0, 0});
    for (size_t i = 0; i < text.size(); ++i) {
        const auto& glyph = kDigits[static_cast<size_t>(text[i] - '0')];
        for (int gy = 0; gy < 5; ++gy)
            for (int gx = 0; gx < 3; ++gx)
                if (glyph[static_cast<size_t>(gy)] & (4 >> gx))
                    fill(img,
                         {x0 + kDigitScale + static_cast<int>(i) * glyph_w + gx * kDigitScale,
                          y0 + kDigitScale + gy * kDigitScale, kDigitScale, kDigitScale},
                         {255, 255, 255});
    }
}

}  // namespace

std::vector<int> evenly_spaced_frames(int first, int last, int count) {
    std::vector<int> frames;
    if (last < first || count <= 0) return frames;
    const long long span = last - first;
    for (int i = 0; i < count; ++i) {
        // Rounds to the nearest frame in whole numbers: 12 frames of 0..100 give (100 * 1 + 5) /
        // 11 = 9 for the second and 1105 / 11 = 100 for the last. A short range makes neighbours
        // equal; those are left out, which also keeps the list strictly ascending for the searches
        // in ContactSheet.
        const int f = count == 1 ? first : static_cast<int>(first + (span * i + (count - 1) / 2) / (count - 1));
        if (frames.empty() || frames.back() != f) frames.push_back(f);
    }
    return frames;
}

// A 1920 x 1080 video gets thumbnails of 320 x 180 and, with 12 frames, a sheet of 6 + 4 * 326 =
// 1310 by 6 + 3 * 186 = 564 pixels. Videos narrower than 320 are not enlarged, and an empty range
// leaves a sheet of just the 6-pixel gap.
ContactSheet::ContactSheet(int first, int last, int width, int height)
    : m_frames(evenly_spaced_frames(first, last, kFrames)), m_src_w(width), m_src_h(height) {
    m_thumb_w = std::min(width, kMaxThumbWidth);
    m_thumb_h = std::max(1, static_cast<int>(static_cast<long long>(height) * m_thumb_w / std::max(width, 1)));
    const int tiles = static_cast<int>(m_frames.size());
    const int columns = std::min(tiles, kColumns);
    const int rows = (tiles + kColumns - 1) / kColumns;
    m_sheet = BgrImage(kGap + columns * (m_thumb_w + kGap), kGap + rows * (m_thumb_h + kGap));
    std::fill(m_sheet.pixels.begin(), m_sheet.pixels.end(), kBackground);
}

bool ContactSheet::wants(int frame) const { return std::binary_search(m_frames.begin(), m_frames.end(), frame); }

// Tile 5 is in column 1 of row 1: with thumbnails of 320 x 180 its corner is x = 6 + 326 = 332, y
// = 6 + 186 = 192.
int ContactSheet::tile_x(int index) const { return kGap + (index % kColumns) * (m_thumb_w + kGap); }
int ContactSheet::tile_y(int index) const { return kGap + (index / kColumns) * (m_thumb_h + kGap); }

void ContactSheet::add(int frame, const uint8_t* bgr, size_t stride, const std::vector<Rect>& boxes) {
    const auto it = std::lower_bound(m_frames.begin(), m_frames.end(), frame);
    if (it == m_frames.end() || *it != frame) return;
    const int index = static_cast<int>(it - m_frames.begin());
    const int ox = tile_x(index);
    const int oy = tile_y(index);
    // Each thumbnail pixel is the average of the source pixels it covers.
    for (int ty = 0; ty < m_thumb_h; ++ty) {
        const int y0 = static_cast<int>(static_cast<long long>(ty) * m_src_h / m_thumb_h);
        // At least one row, and likewise one column below, so the divisor n is never 0.
        const int y1 = std::max(y0 + 1, static_cast<int>(static_cast<long long>(ty + 1) * m_src_h / m_thumb_h));
        uint8_t* out = m_sheet.row(oy + ty) + 3 * ox;
        for (int tx = 0; tx < m_thumb_w; ++tx) {
            const int x0 = static_cast<int>(static_cast<long long>(tx) * m_src_w / m_thumb_w);
            const int x1 = std::max(x0 + 1, static_cast<int>(static_cast<long long>(tx + 1) * m_src_w / m_thumb_w));
            unsigned sum[3] = {0, 0, 0};
            for (int y = y0; y < y1; ++y) {
                const uint8_t* p = bgr + static_cast<size_t>(y) * stride + 3 * static_cast<size_t>(x0);
                for (int x = x0; x < x1; ++x, p += 3) {
                    sum[0] += p[0];
                    sum[1] += p[1];
                    sum[2] += p[2];
                }
            }
            const unsigned n = static_cast<unsigned>((y1 - y0) * (x1 - x0));
            for (int c = 0; c < 3; ++c) out[3 * tx + c] = static_cast<uint8_t>(sum[c] / n);
        }
    }
    const Rect tile{ox, oy, m_thumb_w, m_thumb_h};
    for (size_t k = 0; k < boxes.size(); ++k) {
        const Rect& b = boxes[k];
        // An empty box is passed over but still uses up its k, so the boxes after it keep their
        // colours.
        if (b.empty()) continue;
        // Left and top round down, right and bottom up, so that the scaled box does not come out
        // smaller than the covered area: in a video 1920 wide, x 100..164 becomes 16..28 on a tile
        // of 320.
        const int x0 = static_cast<int>(static_cast<long long>(b.x) * m_thumb_w / m_src_w);
        const int y0 = static_cast<int>(static_cast<long long>(b.y) * m_thumb_h / m_src_h);
        const int x1 = static_cast<int>((static_cast<long long>(b.right()) * m_thumb_w + m_src_w - 1) / m_src_w);
        const int y1 = static_cast<int>((static_cast<long long>(b.bottom()) * m_thumb_h + m_src_h - 1) / m_src_h);
        outline(m_sheet, {ox + x0, oy + y0, std::max(x1 - x0, 2), std::max(y1 - y0, 2)}, tile,
                kPalette[k % kPalette.size()]);
    }
    // Drawn last so that no outline runs through the digits.
    draw_number(m_sheet, ox + 2, oy + 2, frame);
}

}  // namespace qx_redact

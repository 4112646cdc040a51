// The block code: 16 bits of the frame number and their 16 complements as an 8 x 4 grid of black
// and white cells in the middle of the picture. Cells are large so that lossy coding keeps them;
// the complement rows let the reader refuse a damaged or foreign picture instead of guessing.
#include <qx_test/media.h>

namespace qx_test::media {
namespace {

constexpr int kColumns = 8;
constexpr int kRows = 4;  // two rows of value bits, two rows of complement bits
constexpr int kBits = 16;

struct grid_st {
    int x0, y0, cellW, cellH;
};

grid_st grid_of(int width, int height) {
    grid_st g{};
    g.cellW = width * 8 / 10 / kColumns;
    g.cellH = height * 6 / 10 / kRows;
    g.x0 = (width - g.cellW * kColumns) / 2;
    g.y0 = (height - g.cellH * kRows) / 2;
    return g;
}

// Cell c (0..31) is white when its bit is set; cells 16..31 hold the complements.
bool cell_white(int number, int c) {
    const int bit = (number >> (kBits - 1 - (c % kBits))) & 1;
    return c < kBits ? bit != 0 : bit == 0;
}

}  // namespace

void draw_frame(std::uint8_t* bgr, int width, int height, int stride, int number) {
    const grid_st g = grid_of(width, height);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = bgr + static_cast<std::ptrdiff_t>(y) * stride;
        const int gy = y - g.y0;
        const bool inRows = gy >= 0 && gy < g.cellH * kRows;
        for (int x = 0; x < width; ++x) {
            const int gx = x - g.x0;
            std::uint8_t b, gr, r;
            if (inRows && gx >= 0 && gx < g.cellW * kColumns) {
                const int c = (gy / g.cellH) * kColumns + gx / g.cellW;
                b = gr = r = cell_white(number, c) ? 255 : 0;
            } else {
                // Texture drifting by a few pixels per frame, so that encoders see real motion.
                const int t = ((x + 3 * number) & 63) * 2 + ((y + number) & 31);
                b = static_cast<std::uint8_t>(64 + t);
                gr = static_cast<std::uint8_t>(200 - t / 2);
                r = static_cast<std::uint8_t>(32 + ((x ^ (y + 2 * number)) & 127));
            }
            row[3 * x] = b;
            row[3 * x + 1] = gr;
            row[3 * x + 2] = r;
        }
    }
}

int read_frame_number(const std::uint8_t* bgr, int width, int height, int stride) {
    if (!bgr || width < 2 * kColumns || height < 2 * kRows) return -1;
    const grid_st g = grid_of(width, height);
    bool white[kColumns * kRows];
    for (int c = 0; c < kColumns * kRows; ++c) {
        // Average the middle half of the cell: its edges are where coding artefacts sit.
        const int cx = g.x0 + (c % kColumns) * g.cellW;
        const int cy = g.y0 + (c / kColumns) * g.cellH;
        long sum = 0, count = 0;
        for (int y = cy + g.cellH / 4; y < cy + g.cellH * 3 / 4; ++y) {
            const std::uint8_t* p = bgr + static_cast<std::ptrdiff_t>(y) * stride;
            for (int x = cx + g.cellW / 4; x < cx + g.cellW * 3 / 4; ++x) {
                sum += p[3 * x] + p[3 * x + 1] + p[3 * x + 2];
                ++count;
            }
        }
        const long mean = count ? sum / (3 * count) : 128;
        if (mean > 64 && mean < 192) return -1;  // neither black nor white: not a clean cell
        white[c] = mean >= 128;
    }
    int number = 0;
    for (int i = 0; i < kBits; ++i) {
        if (white[i] == white[i + kBits]) return -1;
        number = (number << 1) | (white[i] ? 1 : 0);
    }
    return number;
}

}  // namespace qx_test::media

// Mosaic: a rectangle of a colour picture replaced by blocks of their average colour. All block
// averages are taken before the first pixel is written, so src and dst may share their pixels.
#include <qx/analysis/filters.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include <platform/export_guard.h>
#include "filter_checks.h"
#include "kernels/filter_kernels.h"

namespace qx::analysis {
namespace {

// Column sums are 32-bit: moved into the 64-bit block sums before 2^24 rows of 255 could overflow.
constexpr int64_t kFlushRows = int64_t{1} << 24;

// A rectangle of a bitmap's pixels, which it points to but does not own. Coordinates count from
// the rectangle's corner, so the block grid starts there and not at the picture's corner.
struct View {
    uint8_t* origin;  // pixel (0, 0) of the view
    int64_t stride;         // bytes per line
    int width, height;
    int pixelBytes;
};

// Expects r already clipped to the bitmap, as nothing is checked here. The offset is formed in 64
// bits: corner (10, 2) at 3 bytes a pixel and 300 bytes a line lies 630 bytes in.
View viewOf(const qx_bitmap_st* bmp, const qx_rect_st& r) {
    const int bytes = image::bytesPerPixel(bmp->bitPerPixel);
    return {bmp->data + static_cast<int64_t>(r.y) * bmp->bytePerLine + static_cast<int64_t>(r.x) * bytes,
            bmp->bytePerLine, r.width, r.height, bytes};
}

// Average blue, green, red of every block, row by row of blocks.
std::vector<uint8_t> blockAverages(const View& s, int64_t n, int64_t columns, int64_t rows) {
    // Three bytes a block whatever the pixel size, with block (bx, by) at (by * columns + bx) * 3.
    std::vector<uint8_t> averages(static_cast<size_t>(columns * rows * 3));
    // One counter for each byte of a line, so whole lines can be added without regard to pixels.
    // The fourth byte of 32-bit pixels is summed too but never read back.
    std::vector<uint32_t> columnSums(static_cast<size_t>(s.width) * s.pixelBytes);
    std::vector<uint64_t> blockSums(static_cast<size_t>(columns * 3));
    for (int64_t by = 0; by < rows; ++by) {
        const int64_t y0 = by * n, y1 = std::min<int64_t>(y0 + n, s.height);
        // Cleared once per row of blocks, while the column sums are cleared for each batch of
        // lines, so the batches of a very tall block add up here.
        std::fill(blockSums.begin(), blockSums.end(), 0);
        for (int64_t start = y0; start < y1; start += kFlushRows) {
            std::fill(columnSums.begin(), columnSums.end(), 0);
            for (int64_t y = start; y < std::min(y1, start + kFlushRows); ++y)
                fast::accumulateBytes(s.origin + y * s.stride, columnSums.data(), columnSums.size());
            for (int64_t bx = 0; bx < columns; ++bx) {
                const int64_t x1 = std::min<int64_t>(bx * n + n, s.width);
                uint64_t* sum = &blockSums[static_cast<size_t>(bx * 3)];
                for (int64_t x = bx * n; x < x1; ++x)
                    for (int c = 0; c < 3; ++c) sum[c] += columnSums[static_cast<size_t>(x * s.pixelBytes + c)];
            }
        }
        for (int64_t bx = 0; bx < columns; ++bx) {
            // Blocks at the right and bottom edges are divided by the pixels they really hold. In
            // a 10x10 view with n = 4 the corner block has 2 * 2 = 4 pixels. The count is never 0,
            // because columns and rows are rounded up from the view's own size. The division
            // truncates: 403 / 4 gives 100.
            const uint64_t count = static_cast<uint64_t>((std::min<int64_t>(bx * n + n, s.width) - bx * n) * (y1 - y0));
            for (int c = 0; c < 3; ++c)
                averages[static_cast<size_t>((by * columns + bx) * 3 + c)] =
                    static_cast<uint8_t>(blockSums[static_cast<size_t>(bx * 3 + c)] / count);
        }
    }
    return averages;
}

// One destination line per block row, copied into each of its lines.
void paint(uint8_t* origin, int64_t stride, int width, int height, int pixelBytes, int64_t n, int64_t columns,
           const std::vector<uint8_t>& averages) {
    std::vector<uint8_t> line(static_cast<size_t>(width) * pixelBytes);
    for (int64_t y0 = 0; y0 < height; y0 += n) {
        // The step between block rows is the source's column count, even when the painted area is
        // narrower; a count taken from width would pick colours from the wrong blocks.
        const uint8_t* colour = &averages[static_cast<size_t>(y0 / n * columns * 3)];
        for (int x = 0; x < width; ++x) {
            uint8_t* p = &line[static_cast<size_t>(x) * pixelBytes];
            // Evaluated left to right: x = 9 with n = 4 is block 2, at byte 6.
            const uint8_t* c = colour + x / n * 3;
            p[0] = c[0];
            p[1] = c[1];
            p[2] = c[2];
            // 32-bit output becomes opaque, whatever the source's fourth byte held.
            if (pixelBytes == 4) p[3] = 255;
        }
        for (int64_t y = y0; y < std::min<int64_t>(y0 + n, height); ++y)
            std::memcpy(origin + y * stride, line.data(), line.size());
    }
}

// Either picture may be 24 or 32 bits, independently of the other. A non-null rect is both input
// and output: it comes back clipped to both pictures.
int mosaic(const qx_bitmap_st* src, qx_bitmap_st* dst, qx_rect_st* rect, int blockSize) {
    int status = image::verifyPixels(src);
    if (status < 0) return status;
    status = image::verifyPixels(dst);
    if (status < 0) return status;
    auto isColour = [](const qx_bitmap_st* b) { return b->bitPerPixel == 24 || b->bitPerPixel == 32; };
    if (!isColour(src) || !isColour(dst)) return QX_IMG_ERR_FORMAT;
    if (blockSize < 1) return QX_IMG_ERR_SIZE;

    qx_rect_st r = rect ? *rect : qx_rect_st{0, 0, src->width, src->height};
    const qx_rect_st srcArea{0, 0, src->width, src->height};
    const qx_rect_st dstArea{0, 0, dst->width, dst->height};
    qx_clipRect(&r, &srcArea);
    // The averages cover s, the area clipped to the source alone, while r is what gets painted. A
    // block cut off by the destination's edge therefore keeps the colour of all its source pixels.
    const qx_rect_st s = r;
    qx_clipRect(&r, &dstArea);  // within s: same corner, no larger
    // Written before the empty test, so the caller sees the clipped rectangle even when nothing is
    // painted.
    if (rect) *rect = r;
    if (s.width < 1 || s.height < 1 || r.width < 1 || r.height < 1) return QX_IMG_OK;

    const int64_t n = blockSize;
    // Rounded up so that a partial block counts: width 10 with n = 4 gives 13 / 4 = 3. As n is
    // 64-bit, a block size near the int limit cannot overflow the sum.
    const int64_t columns = (s.width + n - 1) / n, rows = (s.height + n - 1) / n;
    const std::vector<uint8_t> averages = blockAverages(viewOf(src, s), n, columns, rows);
    const View d = viewOf(dst, r);
    paint(d.origin, d.stride, d.width, d.height, d.pixelBytes, n, columns, averages);
    return QX_IMG_OK;
}

}  // namespace
}  // namespace qx::analysis

extern "C" QX_TESSALY_API int QX_Filter_Mosaic(const qx_bitmap_st* src, qx_bitmap_st* dst, qx_rect_st* rect,
                                               int blockSize) {
    return qx::platform::guarded<int>(QX_IMG_ERR_NOMEM,
                                      [&] { return qx::analysis::mosaic(src, dst, rect, blockSize); });
}

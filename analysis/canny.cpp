// Canny over a rectangle of interest: Sobel gradients and suppression row by row over a ring of
// three table rows (the suppression of row j needs the magnitudes of j - 1 .. j + 1 only), then
// hysteresis from the strong pixels with an explicit stack.
#include "canny.h"

#include <qx/analysis/edges.h>

#include <cstring>
#include <vector>

#include <platform/export_guard.h>
#include "filter_checks.h"
#include "kernels/edge_kernels.h"

namespace qx::analysis {
namespace {

constexpr int kMinExtent = 3;  // the smallest rectangle with an interior pixel

int checkCanny(const qx_bitmap_st* src, const qx_bitmap_st* dst, const qx_rect_st* roi) {
    int status = image::verifyPixels(src);
    if (status < 0) return status;
    if ((status = image::verifyPixels(dst)) < 0) return status;
    if (src->bitPerPixel > 16 || dst->bitPerPixel != 8) return QX_IMG_ERR_FORMAT;
    if (!roi) return QX_IMG_ERR_NULL;
    if (roi->width < kMinExtent || roi->height < kMinExtent || roi->x < 0 || roi->y < 0) return QX_IMG_ERR_SIZE;
    const int64_t right = int64_t{roi->x} + roi->width, bottom = int64_t{roi->y} + roi->height;
    if (right > src->width || right > dst->width || bottom > src->height || bottom > dst->height) return QX_IMG_ERR_SIZE;
    return QX_IMG_OK;
}

// Gradient tables of one rectangle row: gx, gy and magnitude, each roi.width entries.
struct TableRow {
    int32_t *gx, *gy, *mag;
};

// Used by one call on its own thread.
class CannyRun {
public:
    CannyRun(const qx_bitmap_st* src, qx_bitmap_st* dst, const qx_rect_st& roi)
        : src_(src), dst_(dst), roi_(roi), w_(roi.width), tables_(size_t{3} * 3 * static_cast<size_t>(roi.width)) {}

    void run(int high, int low) {
        const int h = roi_.height;
        std::memset(out(0), 0, static_cast<size_t>(w_));
        std::memset(out(h - 1), 0, static_cast<size_t>(w_));
        gradients(0);
        gradients(1);
        for (int j = 1; j < h - 1; ++j) {
            gradients(j + 1);
            const TableRow above = table(j - 1), here = table(j), below = table(j + 1);
            uint8_t* o = out(j);
            o[0] = o[w_ - 1] = 0;
            fast::suppressRow(above.mag, here.mag, below.mag, here.gx, here.gy, o, w_, high, low);
            for (const uint8_t* p = o; (p = static_cast<const uint8_t*>(std::memchr(p, kEdgeStrong, o + w_ - p)));
                 ++p)
                stack_.push_back(static_cast<int64_t>(j) * w_ + (p - o));
        }
        hysteresis();
        for (int j = 1; j < h - 1; ++j) fast::keepStrong(out(j) + 1, w_ - 2);
    }

private:
    uint8_t* out(int j) const { return row(dst_, roi_.y + j) + roi_.x; }
    const uint8_t* in(int j) const { return row(src_, roi_.y + j) + static_cast<ptrdiff_t>(roi_.x) * sampleBytes(src_); }

    TableRow table(int j) {
        int32_t* base = tables_.data() + static_cast<size_t>(j % 3) * 3 * static_cast<size_t>(w_);
        return {base, base + w_, base + 2 * static_cast<ptrdiff_t>(w_)};
    }

    // Table row j; the first and last rows of the rectangle have no gradient.
    void gradients(int j) {
        const TableRow t = table(j);
        if (j == 0 || j == roi_.height - 1) {
            std::memset(t.gx, 0, sizeof(int32_t) * 3 * static_cast<size_t>(w_));
            return;
        }
        fast::sobelRow(in(j - 1), in(j), in(j + 1), t.gx, t.gy, t.mag, w_, sampleBytes(src_));
    }

    // Candidates next to an edge become edges, each pushed once (it is no longer a candidate).
    // Strong pixels lie inside the frame, so all eight neighbours exist.
    void hysteresis() {
        const ptrdiff_t line = dst_->bytePerLine;
        // right, left, below, above, above-left, above-right, below-left, below-right
        const ptrdiff_t step[8] = {1, -1, line, -line, -line - 1, -line + 1, line - 1, line + 1};
        const int di[8] = {1, -1, 0, 0, -1, 1, -1, 1}, dj[8] = {0, 0, 1, -1, -1, -1, 1, 1};
        while (!stack_.empty()) {
            const int64_t at = stack_.back();
            stack_.pop_back();
            const int j = static_cast<int>(at / w_), i = static_cast<int>(at % w_);
            uint8_t* p = out(j) + i;
            for (int k = 0; k < 8; ++k)
                if (p[step[k]] == kEdgeWeak) {
                    p[step[k]] = kEdgeStrong;
                    stack_.push_back(static_cast<int64_t>(j + dj[k]) * w_ + (i + di[k]));
                }
        }
    }

    const qx_bitmap_st* src_;
    qx_bitmap_st* dst_;
    qx_rect_st roi_;
    int w_;
    std::vector<int32_t> tables_;  // three rows of TableRow, by row number modulo 3
    std::vector<int64_t> stack_;   // positions j * width + i of edges whose neighbours are unseen
};

}  // namespace

int canny(const qx_bitmap_st* src, qx_bitmap_st* dst, const qx_rect_st* roi, int high, int low) {
    const int status = checkCanny(src, dst, roi);
    if (status < 0) return status;
    CannyRun(src, dst, *roi).run(high, low);
    return QX_IMG_OK;
}

}  // namespace qx::analysis

extern "C" QX_TESSALY_API int QX_EDA_Canny(const qx_bitmap_st* src, qx_bitmap_st* dst, const qx_rect_st* roi, int high,
                                           int low) {
    return qx::platform::guarded<int>(QX_IMG_ERR_NOMEM, [&] { return qx::analysis::canny(src, dst, roi, high, low); });
}

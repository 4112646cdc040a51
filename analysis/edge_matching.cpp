// Block matching by exact agreement of Canny edges in a 256 x 256 working space.
#include <qx/analysis/block_matching.h>
#include <qx/image/copy_resize.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include <platform/export_guard.h>
#include "canny.h"
#include "filter_checks.h"
#include "kernels/tone_kernels.h"

namespace qx::analysis {
namespace {

constexpr int kWorkSide = 256;  // every frame is matched at this size
// Shared by edgeInit and edgeMatch: a template agrees with a frame only if both edge maps come
// from the same thresholds, so templates have to be rebuilt when these change.
constexpr int kCannyHigh = 100, kCannyLow = 50;
constexpr int kPerMille = 1000;

// A picture that owns its pixels (zeroed). Used by one call.
class Picture {
public:
    // Rows are packed without padding. bmp_ describes the storage of pixels_, so a copied Picture
    // would still refer to the first one's pixels; build it in place, as WorkingFrame does with
    // emplace.
    Picture(int width, int height, int bitPerPixel)
        : pixels_(static_cast<size_t>(image::bytesPerPixel(bitPerPixel)) * width * height) {
        QX_BMP_SetInfo(&bmp_, width, height, bitPerPixel, image::bytesPerPixel(bitPerPixel) * width, pixels_.data());
    }
    qx_bitmap_st* bmp() { return &bmp_; }

private:
    std::vector<uint8_t> pixels_;
    qx_bitmap_st bmp_{};
};

// The frame in the working space: itself when it has the working size, else a resized copy. Used
// by one call.
class WorkingFrame {
public:
    // Keeps the pointer, so the frame must outlive this object. At the working size nothing is
    // copied: bmp() is then the caller's own bitmap and copy() is null.
    explicit WorkingFrame(const qx_bitmap_st* frame) : frame_(frame) {
        if (!native()) {
            copy_.emplace(kWorkSide, kWorkSide, frame->bitPerPixel);
            QX_BMP_Resize(frame, copy_->bmp(), false);
        }
    }
    bool native() const { return frame_->width == kWorkSide && frame_->height == kWorkSide; }
    const qx_bitmap_st* bmp() { return copy_ ? copy_->bmp() : frame_; }
    qx_bitmap_st* copy() { return copy_ ? copy_->bmp() : nullptr; }
    float scaleX() const { return static_cast<float>(kWorkSide) / static_cast<float>(frame_->width); }
    float scaleY() const { return static_cast<float>(kWorkSide) / static_cast<float>(frame_->height); }
    // A frame rectangle in the working space, kept inside it (rounding may reach one pixel past).
    qx_rect_st scaled(const qx_rect_st& r) const {
        // The two axes scale independently. In a 512 x 1024 frame the factors are 0.5 and 0.25, so
        // a 64 x 64 rectangle becomes 32 x 16.
        if (native()) return r;
        qx_rect_st out;
        qx_scaleRect(&out, &r, scaleX(), scaleY());
        const qx_rect_st whole{0, 0, kWorkSide, kWorkSide};
        qx_clipRect(&out, &whole);
        return out;
    }

private:
    const qx_bitmap_st* frame_;
    std::optional<Picture> copy_;
};

// Reads frame->bitPerPixel without verifying the frame, so callers run verifyPixels(frame) first.
int checkFrameAndTemplate(const qx_bitmap_st* frame, const qx_bitmap_st* templ) {
    if (const int status = image::verifyPixels(templ); status < 0) return status;
    if (frame->bitPerPixel > 16 || templ->bitPerPixel != 8) return QX_IMG_ERR_FORMAT;
    return QX_IMG_OK;
}

// The sums are formed in 64 bits so that a large x + width cannot overflow and pass as inside.
bool insideFrame(const qx_rect_st& r, const qx_bitmap_st* frame) {
    return r.x >= 0 && r.y >= 0 && r.width >= 1 && r.height >= 1 && int64_t{r.x} + r.width <= frame->width &&
           int64_t{r.y} + r.height <= frame->height;
}

// Builds the template that edgeMatch compares: the target's edges are found in the working space,
// cut out and resized to the dimensions templ already has. The caller therefore chooses those
// dimensions beforehand.
int edgeInit(const qx_bitmap_st* frame, qx_bitmap_st* templ, const qx_rect_st* target) {
    int status = image::verifyPixels(frame);
    if (status < 0 || (status = checkFrameAndTemplate(frame, templ)) < 0) return status;
    if (!target) return QX_IMG_ERR_NULL;
    if (!insideFrame(*target, frame)) return QX_IMG_ERR_SIZE;
    WorkingFrame work(frame);
    qx_rect_st rect = work.scaled(*target);
    Picture edges(kWorkSide, kWorkSide, 8);
    // canny refuses sides below 3, and this applies after scaling: a target 8 wide in a 1024-wide
    // frame is 2 wide here and ends in QX_IMG_ERR_SIZE.
    if ((status = canny(work.bmp(), edges.bmp(), &rect, kCannyHigh, kCannyLow)) < 0) return status;
    qx_bitmap_st view{};
    QX_BMP_Clip(edges.bmp(), &rect, &view);
    return QX_BMP_Resize(&view, templ, false);
}

void storeSample(qx_bitmap_st* bmp, int x, int y, uint32_t v) {
    uint8_t* p = row(bmp, y) + static_cast<ptrdiff_t>(x) * sampleBytes(bmp);
    if (sampleBytes(bmp) == 1) {
        *p = static_cast<uint8_t>(v);
    } else {
        // memcpy stores the two bytes without requiring p to be aligned for uint16_t.
        const uint16_t w = static_cast<uint16_t>(v);
        std::memcpy(p, &w, sizeof w);
    }
}

// Returns a negative code, 0 when nothing was found, or the best agreement in thousandths. It
// searches a window around the target for the block of edges that agrees with templ at the most
// pixels, and leaves a picture of the agreement in score.
int edgeMatch(const qx_bitmap_st* frame, const qx_bitmap_st* templ, qx_bitmap_st* score, const qx_rect_st* target,
              qx_point_st* best) {
    int status = image::verifyPixels(frame);
    if (status < 0 || (status = image::verifyPixels(score)) < 0) return status;
    if ((status = checkFrameAndTemplate(frame, templ)) < 0) return status;
    if (sampleBytes(score) != sampleBytes(frame)) return QX_IMG_ERR_FORMAT;
    if (!target || !best) return QX_IMG_ERR_NULL;
    WorkingFrame work(frame);
    // Written in place when the frame has the working size: score must hold the whole frame.
    if (work.native() && (score->width < kWorkSide || score->height < kWorkSide)) return QX_IMG_ERR_SIZE_MISMATCH;

    // Twice the target, centred on it, clipped to the frame; in 64 bits near the int limits.
    const int64_t ww = static_cast<int64_t>(static_cast<float>(target->width) * 2.0f);
    const int64_t wh = static_cast<int64_t>(static_cast<float>(target->height) * 2.0f);
    const int64_t wx = std::clamp<int64_t>(target->x - ((ww - target->width + 1) >> 1), 0, frame->width);
    const int64_t wy = std::clamp<int64_t>(target->y - ((wh - target->height + 1) >> 1), 0, frame->height);
    // The far side is taken from the unclamped near side, so the window is cut at the frame
    // border, not shifted. For x = 10 and width 40, ww is 80 and the near side is 10 - 20 = -10;
    // the window runs from 0 to 70.
    const int64_t wr = std::clamp<int64_t>(int64_t{target->x} - ((ww - target->width + 1) >> 1) + ww, 0, frame->width);
    const int64_t wb = std::clamp<int64_t>(int64_t{target->y} - ((wh - target->height + 1) >> 1) + wh, 0, frame->height);
    const qx_rect_st window = work.scaled({static_cast<int>(wx), static_cast<int>(wy), static_cast<int>(std::max<int64_t>(0, wr - wx)),
                                           static_cast<int>(std::max<int64_t>(0, wb - wy))});
    // Only the size of the target matters here, so it is scaled from the origin and its position
    // cannot affect tw and th.
    const qx_rect_st extent = work.scaled({0, 0, target->width, target->height});
    const int tw = extent.width, th = extent.height;
    if (tw < 1 || th < 1) return QX_IMG_ERR_SIZE;  // the share below divides by tw * th
    // A larger templ is accepted; only its top-left tw x th pixels are compared.
    if (templ->width < tw || templ->height < th) return QX_IMG_ERR_SIZE_MISMATCH;
    // Leaves at least one candidate in each direction and satisfies canny's minimum of 3. Neither
    // score nor best has been written at this point.
    if (window.width < tw + 1 || window.height < th + 1 || window.width < 3 || window.height < 3) return 0;

    Picture edges(kWorkSide, kWorkSide, 8);
    if ((status = canny(work.bmp(), edges.bmp(), &window, kCannyHigh, kCannyLow)) < 0) return status;
    // canny has finished reading the working frame, so its resized copy can now hold the scores.
    // Outside the window that copy still shows the frame, which reaches score through the final
    // resize; at the working size, score keeps its old content there.
    qx_bitmap_st* scores = work.native() ? score : work.copy();
    const int edgeShift = sampleBytes(scores) == 1 ? 0 : 8;
    // The window first receives the edge map, which stays visible where no block centre falls.
    // Counting reads edges, not scores, so these writes cannot disturb it.
    for (int y = window.y; y < window.y + window.height; ++y)
        for (int x = window.x; x < window.x + window.width; ++x) storeSample(scores, x, y, uint32_t{row(edges.bmp(), y)[x]} << edgeShift);

    const int64_t maxScore = maxSample(scores), blockPixels = int64_t{tw} * th;
    int64_t bestCount = 0;
    qx_point_st bestAt{};
    const int candidates = window.width - tw;
    std::vector<uint32_t> counts(static_cast<size_t>(candidates));
    for (int cy = window.y; cy < window.y + window.height - th; ++cy) {
        // One call fills counts for all horizontal offsets of row cy, with counts[k] belonging to
        // the block whose left column is window.x + k.
        fast::countEqual(row(edges.bmp(), cy) + window.x, edges.bmp()->bytePerLine, templ->data, templ->bytePerLine, tw, th,
                         candidates, counts.data());
        for (int k = 0; k < candidates; ++k) {
            const int cx = window.x + k;
            const int64_t count = counts[static_cast<size_t>(k)];
            // The strict comparison keeps the first of equal blocks: the topmost, then the
            // leftmost.
            if (count > bestCount) bestCount = count, bestAt = {cx, cy};
            // The score goes to the block's centre, scaled so that full agreement gives maxScore:
            // 800 of 1600 pixels at 8 bits give 800 * 255 / 1600 = 127. The product needs 64 bits,
            // since 65536 * 65535 exceeds an int.
            storeSample(scores, cx + tw / 2, cy + th / 2, static_cast<uint32_t>(count * maxScore / blockPixels));
        }
    }
    if (!work.native()) QX_BMP_Resize(scores, score, false);
    // The score picture is already delivered, but best stays untouched. Otherwise the position is
    // scaled back: column 50 in a 1024-wide frame becomes 50 / 0.25 = 200.
    if (bestCount == 0) return 0;
    *best = work.native() ? bestAt
                          : qx_point_st{static_cast<int>(static_cast<float>(bestAt.x) / work.scaleX()),
                                        static_cast<int>(static_cast<float>(bestAt.y) / work.scaleY())};
    // Rounded down, so 800 of 1600 gives 500, while 1 of 1600 gives 0 even though best was set.
    return static_cast<int>(bestCount * kPerMille / blockPixels);
}

}  // namespace
}  // namespace qx::analysis

using qx::platform::guarded;

extern "C" QX_TESSALY_API int QX_BMA_EdgeExactlyMatchingInit(const qx_bitmap_st* frame, qx_bitmap_st* templ,
                                                             const qx_rect_st* target) {
    return guarded<int>(QX_IMG_ERR_NOMEM, [&] { return qx::analysis::edgeInit(frame, templ, target); });
}

extern "C" QX_TESSALY_API int QX_BMA_EdgeExactlyMatching(const qx_bitmap_st* frame, const qx_bitmap_st* templ,
                                                         qx_bitmap_st* score, const qx_rect_st* target, qx_point_st* best,
                                                         int /*reserved*/) {
    return guarded<int>(QX_IMG_ERR_NOMEM, [&] { return qx::analysis::edgeMatch(frame, templ, score, target, best); });
}

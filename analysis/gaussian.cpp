// Separable 7-tap Gaussian blur.
#include <qx/analysis/filters.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

#include <platform/export_guard.h>
#include "filter_checks.h"
#include "kernels/filter_kernels.h"

namespace qx::analysis {
namespace {

constexpr int kReach = 3;  // taps on each side of the centre

// 8-bit pictures go in batches of up to kBatch output rows, each read from the kBatch + 6 source
// rows around it. When dst shares pixels with src, source rows pass through a ring of copies: a
// batch is written only after every source row it replaces is in the ring.
constexpr int kBatch = 4, kSpan = kBatch + 2 * kReach;

class SourceRows {
public:
    SourceRows(const qx_bitmap_st* src, const qx_bitmap_st* dst) : src_(src), lineBytes_(rowBytes(src)) {
        if (overlap(src, dst)) ring_.resize(kSpan * lineBytes_);
    }
    // Source rows first .. first + count - 1, for batches taken from the top down.
    void get(int first, int count, const uint8_t* rows[kSpan]) {
        if (ring_.empty()) {
            for (int k = 0; k < count; ++k) rows[k] = row(src_, first + k);
            return;
        }
        for (; copied_ < first + count; ++copied_) std::memcpy(slot(copied_), row(src_, copied_), lineBytes_);
        for (int k = 0; k < count; ++k) rows[k] = slot(first + k);
    }

private:
    static bool overlap(const qx_bitmap_st* a, const qx_bitmap_st* b) {
        auto span = [](const qx_bitmap_st* m) {
            const uint8_t* first = row(m, 0);
            const uint8_t* last = row(m, m->height - 1);
            return std::pair(std::min(first, last), std::max(first, last) + rowBytes(m));
        };
        const auto [a0, a1] = span(a);
        const auto [b0, b1] = span(b);
        return std::less<>()(a0, b1) && std::less<>()(b0, a1);
    }
    uint8_t* slot(int sourceRow) { return ring_.data() + lineBytes_ * static_cast<size_t>(sourceRow % kSpan); }

    const qx_bitmap_st* src_;
    size_t lineBytes_;
    std::vector<uint8_t> ring_;
    int copied_ = 0;  // source rows below this are in the ring
};

void blurBytes(const qx_bitmap_st* src, qx_bitmap_st* dst, const Gauss7Kernel& kernel) {
    const size_t width = static_cast<size_t>(src->width);
    SourceRows source(src, dst);
    std::vector<float> blurred(kBatch * width);
    float* blurredRows[kBatch];
    for (int r = 0; r < kBatch; ++r) blurredRows[r] = blurred.data() + r * width;
    for (int y = kReach; y < src->height - kReach; y += kBatch) {
        const int count = std::min(kBatch, src->height - kReach - y);
        const uint8_t* rows[kSpan];
        source.get(y - kReach, count + 2 * kReach, rows);
        uint8_t* out[kBatch];
        for (int r = 0; r < count; ++r) out[r] = row(dst, y + r);
        fast::gauss7Bytes(rows, count, blurredRows, out, src->width, kernel);
    }
}

// 9..16-bit: a ring of row copies and one vertically blurred row, as above.
void blurWords(const qx_bitmap_st* src, qx_bitmap_st* dst, const Gauss7Kernel& kernel) {
    const int width = src->width;
    const size_t lineBytes = rowBytes(src);
    std::vector<uint8_t> ring(7 * lineBytes), blurred(lineBytes);
    auto slot = [&](int sourceRow) { return ring.data() + lineBytes * static_cast<size_t>(sourceRow % 7); };
    for (int y = 0; y < 6; ++y) std::memcpy(slot(y), row(src, y), lineBytes);
    for (int y = kReach; y < src->height - kReach; ++y) {
        std::memcpy(slot(y + kReach), row(src, y + kReach), lineBytes);
        const uint8_t* taps[7];
        for (int k = 0; k < 7; ++k) taps[k] = slot(y - kReach + k);
        fast::gauss7(taps, blurred.data(), width, 2, kernel);
        for (int k = 0; k < 7; ++k) taps[k] = blurred.data() + 2 * k;
        fast::gauss7(taps, row(dst, y) + 2 * kReach, width - 2 * kReach, 2, kernel);
    }
}

int gaussian(const qx_bitmap_st* src, qx_bitmap_st* dst, double sigma) {
    const int status = checkGrayPair(src, dst, QX_FILTER_GAUSSIAN_ERR_DEPTH, true);
    if (status < 0) return status;
    if (!(sigma > 0.0) || !std::isfinite(sigma)) return QX_IMG_ERR_SIZE;
    if (src->width <= 2 * kReach || src->height <= 2 * kReach) return QX_IMG_OK;  // no pixel far enough from an edge
    const Gauss7Kernel kernel = makeGauss7Kernel(sigma, src->bitPerPixel);
    if (sampleBytes(src) == 1)
        blurBytes(src, dst, kernel);
    else
        blurWords(src, dst, kernel);
    return QX_IMG_OK;
}

}  // namespace
}  // namespace qx::analysis

extern "C" QX_TESSALY_API int QX_Filter_Gaussian(const qx_bitmap_st* src, qx_bitmap_st* dst, double sigma) {
    return qx::platform::guarded<int>(QX_IMG_ERR_NOMEM, [&] { return qx::analysis::gaussian(src, dst, sigma); });
}

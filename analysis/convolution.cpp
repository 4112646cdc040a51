// The three 3x3 convolutions: one kernel runner, three weight tables.
#include <qx/analysis/filters.h>

#include <cstring>

#include "../image/guarded.h"
#include "filter_checks.h"
#include "kernels/filter_kernels.h"

namespace qx::analysis {
namespace {

// Scales the raw weights by 1 / their single-precision sum when that sum is positive.
Conv3x3Kernel normalised(const float (&raw)[9], int maxValue) {
    float sum = 0.0f;
    for (float w : raw) sum += w;
    const float factor = sum > 0.0f ? 1.0f / sum : 1.0f;
    Conv3x3Kernel k{};
    for (int i = 0; i < 9; ++i) k.weight[i] = raw[i] * factor;
    k.maxValue = maxValue;
    return k;
}

int convolve3x3(const qx_bitmap_st* src, qx_bitmap_st* dst, const float (&raw)[9]) {
    const int status = checkGrayPair(src, dst, QX_IMG_ERR_FORMAT, true);
    if (status < 0) return status;
    const Conv3x3Kernel kernel = normalised(raw, maxSample(src));
    const int bytes = sampleBytes(src);
    const int width = src->width;
    const size_t lineBytes = rowBytes(src);
    for (int y = 0; y < src->height; ++y) {
        uint8_t* out = row(dst, y);
        const uint8_t* in = row(src, y);
        if (y == 0 || y == src->height - 1 || width < 3) {
            std::memcpy(out, in, lineBytes);
            continue;
        }
        // The first and last columns are border: copied like the first and last rows.
        std::memcpy(out, in, bytes);
        std::memcpy(out + lineBytes - bytes, in + lineBytes - bytes, bytes);
        fast::conv3x3Row(row(src, y - 1), in, row(src, y + 1), out, width, bytes, kernel);
    }
    return QX_IMG_OK;
}

constexpr float kLowPass[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
constexpr float kHighPass[9] = {-1, -1, -1, -1, 15, -1, -1, -1, -1};
constexpr float kHighBoost[9] = {-1, -1, -1, -1, 9.7f, -1, -1, -1, -1};

}  // namespace
}  // namespace qx::analysis

using qx::image::guarded;

extern "C" QX_TESSALY_API int QX_Filter_LowPass(const qx_bitmap_st* src, qx_bitmap_st* dst) {
    return guarded(QX_IMG_ERR_NOMEM, [&] { return qx::analysis::convolve3x3(src, dst, qx::analysis::kLowPass); });
}

extern "C" QX_TESSALY_API int QX_Filter_HighPass(const qx_bitmap_st* src, qx_bitmap_st* dst) {
    return guarded(QX_IMG_ERR_NOMEM, [&] { return qx::analysis::convolve3x3(src, dst, qx::analysis::kHighPass); });
}

extern "C" QX_TESSALY_API int QX_Filter_HighBoost(const qx_bitmap_st* src, qx_bitmap_st* dst) {
    return guarded(QX_IMG_ERR_NOMEM, [&] { return qx::analysis::convolve3x3(src, dst, qx::analysis::kHighBoost); });
}

// The three 3x3 convolutions: one kernel runner, three weight tables.
#include <qx/analysis/filters.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include <platform/export_guard.h>
#include "filter_checks.h"
#include "kernels/filter_kernels.h"

namespace qx::analysis {
namespace {

// Scales the raw weights by 1 / their single-precision sum when that sum is positive.
Conv3x3Kernel normalised(const float (&raw)[9], int maxValue) {
    float sum = 0.0f;
    for (float w : raw) sum += w;
    // The factor makes the weights add up to 1, so a flat area keeps its level. kLowPass sums to 9
    // and each weight becomes 1/9. A zero or negative sum leaves the weights as given, which also
    // avoids a division by zero.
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
    const int width = src->width, height = src->height;
    const size_t lineBytes = rowBytes(src);
    std::memcpy(row(dst, 0), row(src, 0), lineBytes);
    if (height > 1) std::memcpy(row(dst, height - 1), row(src, height - 1), lineBytes);
    // Without an interior column no sample has all eight neighbours, so the middle rows are copied
    // whole, like the border rows above.
    if (width < 3) {
        for (int y = 1; y < height - 1; ++y) std::memcpy(row(dst, y), row(src, y), lineBytes);
        return QX_IMG_OK;
    }
    // Each source row is turned into floats once, for the three output rows that read it.
    const size_t w = static_cast<size_t>(width);
    std::vector<float> ring(3 * w);
    // Row y lives in slot y % 3, so loading row y + 1 replaces row y - 2, which no later output
    // row reads. At y = 4, row 5 goes to slot 2 over row 2, leaving rows 3, 4 and 5.
    auto floats = [&](int y) { return ring.data() + w * static_cast<size_t>(y % 3); };
    // Only rows 0 and 1 are loaded ahead, since the loop below loads y + 1 itself; min keeps a
    // one-row picture from reading a row 1 it does not have.
    for (int y = 0; y < std::min(2, height); ++y) fast::samplesToFloats(row(src, y), floats(y), width, bytes);
    for (int y = 1; y < height - 1; ++y) {
        fast::samplesToFloats(row(src, y + 1), floats(y + 1), width, bytes);
        uint8_t* out = row(dst, y);
        const uint8_t* in = row(src, y);
        // The first and last columns are border: copied like the first and last rows.
        std::memcpy(out, in, bytes);
        std::memcpy(out + lineBytes - bytes, in + lineBytes - bytes, bytes);
        fast::conv3x3Row(floats(y - 1), floats(y), floats(y + 1), out, width, bytes, kernel);
    }
    return QX_IMG_OK;
}

constexpr float kLowPass[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
// Sum 15 - 8 = 7, so the weights used are 15/7 at the centre and -1/7 around it.
constexpr float kHighPass[9] = {-1, -1, -1, -1, 15, -1, -1, -1, -1};
// Sum 9.7 - 8 = 1.7, giving about 5.71 at the centre and -0.59 around it, a stronger contrast than
// kHighPass.
constexpr float kHighBoost[9] = {-1, -1, -1, -1, 9.7f, -1, -1, -1, -1};

}  // namespace
}  // namespace qx::analysis

using qx::platform::guarded;

// The float ring is allocated for each call and may throw; guarded keeps the exception from
// leaving the C interface.
extern "C" QX_TESSALY_API int QX_Filter_LowPass(const qx_bitmap_st* src, qx_bitmap_st* dst) {
    return guarded<int>(QX_IMG_ERR_NOMEM, [&] { return qx::analysis::convolve3x3(src, dst, qx::analysis::kLowPass); });
}

extern "C" QX_TESSALY_API int QX_Filter_HighPass(const qx_bitmap_st* src, qx_bitmap_st* dst) {
    return guarded<int>(QX_IMG_ERR_NOMEM, [&] { return qx::analysis::convolve3x3(src, dst, qx::analysis::kHighPass); });
}

extern "C" QX_TESSALY_API int QX_Filter_HighBoost(const qx_bitmap_st* src, qx_bitmap_st* dst) {
    return guarded<int>(QX_IMG_ERR_NOMEM,
                        [&] { return qx::analysis::convolve3x3(src, dst, qx::analysis::kHighBoost); });
}

// Brightness offset and four-neighbour sharpening of gray pictures.
#include <qx/analysis/tone.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include <platform/export_guard.h>
#include "filter_checks.h"
#include "kernels/tone_kernels.h"

namespace qx::analysis {
namespace {

int brightness(const qx_bitmap_st* src, qx_bitmap_st* dst, int delta) {
    const int status = checkGrayPair(src, dst, QX_IMG_ERR_FORMAT, true);
    if (status < 0) return status;
    // Any offset beyond the sample range saturates alike; limited, src + delta cannot overflow.
    const int32_t top = maxSample(src);
    const int32_t offset = std::clamp(delta, -top, top);
    for (int y = 0; y < src->height; ++y) fast::offsetRow(row(src, y), row(dst, y), src->width, sampleBytes(src), offset, top);
    return QX_IMG_OK;
}

// Rows are read from copies of the source rows, so that dst may be src: row y is written only
// after rows y - 1 .. y + 1 were copied.
int sharpen(const qx_bitmap_st* src, qx_bitmap_st* dst) {
    const int status = checkGrayPair(src, dst, QX_IMG_ERR_FORMAT, true);
    if (status < 0) return status;
    const size_t line = rowBytes(src);
    const int height = src->height, width = src->width, bytes = sampleBytes(src);
    std::vector<uint8_t> ring(3 * line);
    auto copyOf = [&](int y) { return ring.data() + line * static_cast<size_t>(y % 3); };
    std::memcpy(copyOf(0), row(src, 0), line);
    if (height > 1) std::memcpy(copyOf(1), row(src, 1), line);
    std::memmove(row(dst, 0), copyOf(0), line);
    for (int y = 1; y < height - 1; ++y) {
        std::memcpy(copyOf(y + 1), row(src, y + 1), line);
        uint8_t* out = row(dst, y);
        const uint8_t* here = copyOf(y);
        std::memcpy(out, here, bytes);
        std::memcpy(out + line - bytes, here + line - bytes, bytes);
        if (width >= 3) fast::sharpenRow(copyOf(y - 1), here, copyOf(y + 1), out, width, bytes, maxSample(src));
    }
    if (height > 1) std::memcpy(row(dst, height - 1), copyOf(height - 1), line);
    return QX_IMG_OK;
}

}  // namespace
}  // namespace qx::analysis

using qx::platform::guarded;

extern "C" QX_TESSALY_API int QX_CBR_AdjustBrightness(const qx_bitmap_st* src, qx_bitmap_st* dst, int delta) {
    return guarded<int>(QX_IMG_ERR_NOMEM, [&] { return qx::analysis::brightness(src, dst, delta); });
}

extern "C" QX_TESSALY_API int QX_CBR_Sharping(const qx_bitmap_st* src, qx_bitmap_st* dst) {
    return guarded<int>(QX_IMG_ERR_NOMEM, [&] { return qx::analysis::sharpen(src, dst); });
}

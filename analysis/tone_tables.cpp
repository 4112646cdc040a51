// Histogram, equalisation and contrast stretching: a histogram, a lookup table built from it,
// the table applied row by row.
#include <qx/analysis/tone.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include <platform/export_guard.h>
#include "filter_checks.h"
#include "kernels/tone_kernels.h"

namespace qx::analysis {
namespace {

// Remaps the levels of pictures of at most 16 bits per pixel. Equalisation and stretching check
// both pictures, count the source into 64-bit counters, derive one output value per input level
// and write the destination through that table. The plain histogram counts straight into the
// caller's 32-bit array instead. Nothing is kept between calls, but the checks have to come first,
// because table sizes and divisions rest on the picture's width, height and depth.
constexpr float kSaturatedPercent = 5.0f;  // share of pixels driven to each end by stretching

// The top level serves both as index mask and as last table index, so a table needs mask + 1
// entries: 256 for a top level of 255.
uint32_t sampleMask(const qx_bitmap_st* bmp) { return static_cast<uint32_t>(maxSample(bmp)); }
// Widened before multiplying: 65536 x 65536 is 2^32, which a 32-bit product cannot hold.
uint64_t pixelCount(const qx_bitmap_st* bmp) { return uint64_t{static_cast<uint32_t>(bmp->width)} * static_cast<uint32_t>(bmp->height); }

int checkGray(const qx_bitmap_st* bmp) {
    const int status = image::verifyPixels(bmp);
    if (status < 0) return status;
    return bmp->bitPerPixel > 16 ? QX_IMG_ERR_FORMAT : QX_IMG_OK;
}

// Counters of every level of src (64-bit: a picture may hold more than 2^32 pixels of one level).
std::vector<uint64_t> levels(const qx_bitmap_st* src) {
    const uint32_t mask = sampleMask(src);
    std::vector<uint32_t> part(size_t{mask} + 1);
    std::vector<uint64_t> counts(size_t{mask} + 1, 0);
    // Row groups small enough that no 32-bit counter can wrap.
    const int rowsPerPart = static_cast<int>(std::clamp<int64_t>(int64_t{UINT32_MAX} / src->width, 1, src->height));
    // At width 1920 a group may have 4294967295 / 1920 = 2236962 rows, so a 1080-row picture takes
    // a single pass.
    for (int y = 0; y < src->height; y += rowsPerPart) {
        std::fill(part.begin(), part.end(), 0u);
        fast::histogram(row(src, y), src->bytePerLine, src->width, std::min(rowsPerPart, src->height - y), sampleBytes(src),
                        mask, part.data());
        for (size_t v = 0; v <= mask; ++v) counts[v] += part[v];
    }
    return counts;
}

// The table needs an entry for every masked source sample. Source and destination sample sizes are
// passed separately, so they may differ.
void applyTable(const qx_bitmap_st* src, qx_bitmap_st* dst, const std::vector<uint16_t>& lut) {
    for (int y = 0; y < src->height; ++y)
        fast::lookupRow(row(src, y), sampleBytes(src), row(dst, y), sampleBytes(dst), src->width, sampleMask(src), lut.data());
}

int histogramOf(const qx_bitmap_st* src, uint32_t* hist) {
    const int status = checkGray(src);
    if (status < 0) return status;
    if (!hist) return QX_IMG_ERR_NULL;
    // The caller's array must hold one counter per level, top level included. It stays untouched
    // when a check above fails.
    std::memset(hist, 0, sizeof(uint32_t) * (size_t{sampleMask(src)} + 1));
    fast::histogram(src->data, src->bytePerLine, src->width, src->height, sampleBytes(src), sampleMask(src), hist);
    return QX_IMG_OK;
}

int equalise(const qx_bitmap_st* src, qx_bitmap_st* dst) {
    const int status = checkGrayPair(src, dst, QX_IMG_ERR_FORMAT, true);
    if (status < 0) return status;
    const std::vector<uint64_t> counts = levels(src);
    const float scale = static_cast<float>(sampleMask(src)) / static_cast<float>(pixelCount(src));
    std::vector<uint16_t> lut(counts.size());
    uint64_t cumulative = 0;
    for (size_t i = 0; i < counts.size(); ++i) {
        cumulative += counts[i];
        // With 100 pixels and top level 255 the scale is 2.55, so a running count of 25 gives
        // 63.75 and rounds to 64. An empty level repeats the value before it.
        lut[i] = static_cast<uint16_t>(static_cast<float>(cumulative) * scale + 0.5f);
    }
    applyTable(src, dst, lut);
    return QX_IMG_OK;
}

int stretch(const qx_bitmap_st* src, qx_bitmap_st* dst) {
    int status = checkGray(src);
    if (status < 0 || (status = checkGray(dst)) < 0) return status;
    // A larger destination is accepted; only its top-left area of the source's size is written.
    if (dst->width < src->width || dst->height < src->height) return QX_IMG_ERR_SIZE_MISMATCH;
    const std::vector<uint64_t> counts = levels(src);
    const float total = static_cast<float>(pixelCount(src));
    const int maxIn = maxSample(src), maxOut = maxSample(dst);
    auto reached = [&](uint64_t accumulated) { return static_cast<float>(accumulated) * 100.0f / total >= kSaturatedPercent; };
    int lo = 0, hi = maxIn;
    // The level's own count is added before the test: with 3% of pixels at level 0 and 3% at level
    // 1, lo stops at 1. The bound on lo keeps the index inside counts.
    for (uint64_t acc = 0; lo < maxIn && !reached(acc += counts[lo]); ++lo) {}
    for (uint64_t acc = 0; hi > 0 && !reached(acc += counts[hi]); --hi) {}
    std::vector<uint16_t> lut(counts.size());
    // A single-level picture gives lo equal to hi; the zero step avoids dividing by zero.
    const float step = hi > lo ? static_cast<float>(maxOut) / static_cast<float>(hi - lo) : 0.0f;
    // For lo 50, hi 200 and maxOut 255 the step is 1.7, so level 101 becomes 86.7, cut to 86.
    for (int i = 0; i <= maxIn; ++i)
        lut[i] = static_cast<uint16_t>(i < lo ? 0 : i > hi ? maxOut : static_cast<int>(static_cast<float>(i - lo) * step));
    applyTable(src, dst, lut);
    return QX_IMG_OK;
}

}  // namespace
}  // namespace qx::analysis

using qx::platform::guarded;

// An exception must not cross this C interface, so the work runs inside guarded, as in the two
// functions below.
extern "C" QX_TESSALY_API int QX_CBR_Histogram(const qx_bitmap_st* src, uint32_t* hist) {
    return guarded<int>(QX_IMG_ERR_NOMEM, [&] { return qx::analysis::histogramOf(src, hist); });
}

extern "C" QX_TESSALY_API int QX_CBR_EqualizeHistogram(const qx_bitmap_st* src, qx_bitmap_st* dst) {
    return guarded<int>(QX_IMG_ERR_NOMEM, [&] { return qx::analysis::equalise(src, dst); });
}

extern "C" QX_TESSALY_API int QX_CBR_ContrastStretching(const qx_bitmap_st* src, qx_bitmap_st* dst) {
    return guarded<int>(QX_IMG_ERR_NOMEM, [&] { return qx::analysis::stretch(src, dst); });
}

// The tone and matching kernels as plain per-sample definitions, the reference for the fast builds.
#include <algorithm>
#include <cstdlib>

#include "sample_access.h"
#include "tone_kernels.h"

namespace qx::analysis::scalar {

// Adds to whatever hist already holds, so the caller clears it before the first picture. The mask
// keeps the index inside the mask + 1 counters even when a word carries stray high bits: 0x1405
// under mask 0x3FF counts as 5.
void histogram(const uint8_t* data, ptrdiff_t stride, int width, int height, int bytes, uint32_t mask, uint32_t* hist) {
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) ++hist[sampleAt(data + y * stride, x, bytes) & mask];
}

void lookupRow(const uint8_t* in, int inBytes, uint8_t* out, int outBytes, int count, uint32_t mask,
               const uint16_t* lut) {
    // Each entry is cut to the output's sample size, so with 1-byte output an entry of 0x1FF is
    // stored as 0xFF.
    for (int i = 0; i < count; ++i) storeAt(out, i, outBytes, lut[sampleAt(in, i, inBytes) & mask]);
}

// The sum is taken in 32 bits and clamped afterwards, where the fast form limits the sample first.
// With maxValue 255 and delta 20, a sample of 250 gives 270 and then 255; with delta -20, a sample
// of 5 gives -15 and then 0.
void offsetRow(const uint8_t* in, uint8_t* out, int count, int bytes, int32_t delta, int32_t maxValue) {
    for (int i = 0; i < count; ++i)
        storeAt(out, i, bytes, static_cast<uint32_t>(std::clamp(static_cast<int32_t>(sampleAt(in, i, bytes) & static_cast<uint32_t>(maxValue)) + delta, 0, maxValue)));
}

void sharpenRow(const uint8_t* above, const uint8_t* row, const uint8_t* below, uint8_t* out, int width, int bytes,
                int32_t maxValue) {
    // Columns 0 and width - 1 lack a side neighbour and stay unwritten in out.
    for (int x = 1; x < width - 1; ++x) {
        // Needs a signed type wider than the sample: words reach from -262140 to 327675 before the
        // clamp.
        const int32_t v = 5 * static_cast<int32_t>(sampleAt(row, x, bytes)) - static_cast<int32_t>(sampleAt(above, x, bytes)) -
                          static_cast<int32_t>(sampleAt(below, x, bytes)) - static_cast<int32_t>(sampleAt(row, x - 1, bytes)) -
                          static_cast<int32_t>(sampleAt(row, x + 1, bytes));
        storeAt(out, x, bytes, static_cast<uint32_t>(std::clamp(v, 0, maxValue)));
    }
}

uint32_t sadRow(const uint8_t* a, const uint8_t* b, int count) {
    uint32_t sum = 0;
    // Bytes promote to int before the subtraction, so 3 - 10 is -7 and counts as 7.
    for (int i = 0; i < count; ++i) sum += static_cast<uint32_t>(std::abs(a[i] - b[i]));
    return sum;
}

void countEqual(const uint8_t* a, ptrdiff_t aStride, const uint8_t* b, ptrdiff_t bStride, int width, int height,
                int candidates, uint32_t* counts) {
    // Candidate k shifts a by k columns, so each row of a must hold width + candidates - 1
    // readable bytes. The counts are overwritten, not added to.
    for (int k = 0; k < candidates; ++k) {
        uint32_t n = 0;
        for (int j = 0; j < height; ++j)
            for (int i = 0; i < width; ++i) n += a[j * aStride + k + i] == b[j * bStride + i];
        counts[k] = n;
    }
}

}  // namespace qx::analysis::scalar

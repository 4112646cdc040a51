// The filter kernels as plain per-pixel definitions, the reference for the fast builds.
#include <algorithm>

#include "filter_kernels.h"
#include "sample_access.h"

namespace qx::analysis::scalar {

void samplesToFloats(const uint8_t* row, float* out, int count, int bytes) {
    for (int i = 0; i < count; ++i) out[i] = static_cast<float>(sampleAt(row, i, bytes));
}

void conv3x3Row(const float* above, const float* row, const float* below, uint8_t* out, int width, int bytes,
                const Conv3x3Kernel& kernel) {
    const float* rows[3] = {above, row, below};
    for (int x = 1; x < width - 1; ++x) {
        int sum = 0;
        // The cast sits inside the sum, so fractions never add up: two products of 0.5 contribute
        // 0, not 1.
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) sum += static_cast<int>(kernel.weight[r * 3 + c] * rows[r][x + c - 1]);
        // Clamping while still signed turns a negative sum into 0; cast first, it would wrap to a
        // huge value.
        storeAt(out, x, bytes, static_cast<uint32_t>(std::clamp(sum, 0, kernel.maxValue)));
    }
}

namespace {

// Returns the clamped sum with its fraction; callers truncate it by casting to an integer. The
// terms must be added in the order k = 0 to 6, because rounding in doubles depends on it.
template <class Sample> double gaussSum(const Sample& sample, const Gauss7Kernel& kernel) {
    double sum = 0.0;
    for (int k = 0; k < 7; ++k) {
        const double term = kernel.weight[k] * static_cast<double>(sample(k));
        sum = k == 0 ? term : sum + term;
    }
    return std::clamp(sum, 0.0, static_cast<double>(kernel.maxValue));
}

}  // namespace

void gauss7(const uint8_t* const taps[7], uint8_t* out, int count, int bytes, const Gauss7Kernel& kernel) {
    for (int i = 0; i < count; ++i)
        storeAt(out, i, bytes,
                static_cast<uint32_t>(gaussSum([&](int k) { return sampleAt(taps[k], i, bytes); }, kernel)));
}

void gauss7Bytes(const uint8_t* const* rows, int count, float* const* blurred, uint8_t* const* out, int width,
                 const Gauss7Kernel& kernel) {
    // Row r reads source rows r to r + 6. Its vertical pass must fill all of b first, as the
    // horizontal pass looks three pixels to either side. Vertical sums are truncated before they
    // are stored, so the second pass weighs whole numbers. The three outermost pixels at each end
    // of out[r] are not written.
    for (int r = 0; r < count; ++r) {
        float* b = blurred[r];
        for (int x = 0; x < width; ++x)
            b[x] = static_cast<float>(static_cast<uint32_t>(gaussSum([&](int k) { return rows[r + k][x]; }, kernel)));
        for (int x = 3; x < width - 3; ++x)
            out[r][x] = static_cast<uint8_t>(static_cast<uint32_t>(gaussSum([&](int k) { return b[x - 3 + k]; }, kernel)));
    }
}

void maxRow6(const uint8_t* row, uint8_t* out, int width, int bytes) {
    for (int x = 0; x < width; ++x) {
        uint32_t m = 0;
        // The window is lopsided, three samples back but two ahead: in a row of width 4, x = 0
        // sees samples 0 to 2 and x = 3 sees 0 to 3.
        for (int i = x - 3; i < x + 3; ++i)
            if (i >= 0 && i < width) m = std::max(m, sampleAt(row, i, bytes));
        storeAt(out, x, bytes, m);
    }
}

void maxRows(const uint8_t* const* rows, int count, uint8_t* out, int width, int bytes) {
    for (int x = 0; x < width; ++x) {
        // Zero is a neutral start for unsigned samples; a count of 0 therefore yields a row of
        // zeros.
        uint32_t m = 0;
        for (int k = 0; k < count; ++k) m = std::max(m, sampleAt(rows[k], x, bytes));
        storeAt(out, x, bytes, m);
    }
}

void median3x3Row(const uint8_t* above, const uint8_t* row, const uint8_t* below, uint8_t* out, int width,
                  int bytes, uint32_t mask) {
    const uint8_t* rows[3] = {above, row, below};
    for (int x = 1; x < width - 1; ++x) {
        uint32_t v[9];
        // Masking comes before sorting, so masked-off bits affect neither the order nor the stored
        // median.
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) v[r * 3 + c] = sampleAt(rows[r], x + c - 1, bytes) & mask;
        std::sort(v, v + 9);
        storeAt(out, x, bytes, v[4]);
    }
}

// Adds to what sums already holds, so the caller sets the starting values. From zero, 16843009
// rows of 255 just fit in 32 bits.
void accumulateBytes(const uint8_t* row, uint32_t* sums, size_t count) {
    for (size_t i = 0; i < count; ++i) sums[i] += row[i];
}

}  // namespace qx::analysis::scalar

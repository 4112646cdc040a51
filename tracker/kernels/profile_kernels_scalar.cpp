// The tracker's loops as plain direct sums, the reference for the fast builds.
#include "profile_kernels.h"

namespace qx::tracker::scalar {

// The table needs an entry for each of the 512 indices: B 255, G 0, R 64 reads entry 7 * 64 + 0 +
// 2 = 450.
void colourUnits(const uint8_t* bgr, int count, const int32_t* unitOf, int32_t* out) {
    for (int j = 0; j < count; ++j) out[j] = unitOf[colourIndex(bgr + 3 * j)];
}

// Every sum starts afresh from its own span; when count is below span the loop condition fails at
// once and nothing is written.
void slidingSums(const int32_t* in, int count, int span, double* out) {
    for (int k = 0; k + span <= count; ++k) {
        double sum = 0;
        for (int i = 0; i < span; ++i) sum += in[k + i];
        out[k] = sum;
    }
}

// Reads outRows + span - 1 weight rows, stepping by stride, while the output rows are packed at
// width.
void slidingColumnSums(const int32_t* weights, size_t stride, int width, int span, int outRows, double* out) {
    for (int ky = 0; ky < outRows; ++ky)
        for (int j = 0; j < width; ++j) {
            double sum = 0;
            for (int i = 0; i < span; ++i) sum += weights[stride * (ky + i) + j];
            out[static_cast<size_t>(width) * ky + j] = sum;
        }
}

void addSquaredDifferences(const double* values, double ref, int count, double* acc) {
    for (int k = 0; k < count; ++k) acc[k] += (ref - values[k]) * (ref - values[k]);
}

}  // namespace qx::tracker::scalar

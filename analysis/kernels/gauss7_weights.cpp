// The 7-tap blur weights, and the bound that lets byte samples be summed in floats.
#include "filter_kernels.h"

#include <cmath>

namespace qx::analysis {

Gauss7Kernel makeGauss7Kernel(double sigma, int bitPerPixel) {
    Gauss7Kernel g{};
    const double norm = std::sqrt(2.0 * M_PI * sigma);
    double sum = 0.0;
    for (int k = -3; k <= 3; ++k) {
        // The centre's exponent is 0 even where sigma^2 underflows (0 / 0 would give NaN).
        const double exponent = k == 0 ? 0.0 : -static_cast<double>(k * k) / (2.0 * sigma * sigma);
        const double w = std::exp(exponent) / norm;
        g.weight[k + 3] = w;
        g.weightF[k + 3] = static_cast<float>(w);
        sum += static_cast<double>(g.weightF[k + 3]);
    }
    // A float sum of seven byte products differs from the double one by at most about
    // 9 * 2^-24 of the largest possible sum; 2^-20 of it leaves room for the rounding of the
    // +-slack test itself. Past 2^16 the slack would flag most pixels: take doubles.
    const double largest = 255.0 * sum;
    g.slack = static_cast<float>(largest * 0x1p-20);
    g.byteFloatPath = largest < 0x1p16;
    g.maxValue = bitPerPixel >= 31 ? INT32_MAX : static_cast<int32_t>((int64_t{1} << bitPerPixel) - 1);
    return g;
}

}  // namespace qx::analysis

#include "frame_rate.h"

#include <cmath>
#include <numeric>

namespace qx_redact {

FrameRate frame_rate_from_float(float fps) {
    if (!(fps > 0) || std::isinf(fps)) return {};
    const auto matches = [fps](int den, FrameRate* out) {
        const double num = std::round(static_cast<double>(fps) * den);
        if (num < 1 || num >= 1e9 || static_cast<float>(num / den) != fps) return false;
        const int n = static_cast<int>(num);
        const int g = std::gcd(n, den);
        *out = {n / g, den / g};
        return true;
    };
    // A float holds too few digits to tell 60000/1001 from other fractions near it, so the
    // denominators that video uses come first: whole rates, halves, the NTSC family, decimals.
    FrameRate r;
    for (int den : {1, 2, 1001, 100, 1000})
        if (matches(den, &r)) return r;
    for (int den = 3; den < 1000; ++den)
        if (matches(den, &r)) return r;
    return {static_cast<int>(std::lround(static_cast<double>(fps) * 1000)), 1000};
}

}  // namespace qx_redact

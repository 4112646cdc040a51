// Frame rates as exact fractions.
#pragma once

#include <string>

namespace qx_redact {

struct FrameRate {
    int num = 25;
    int den = 1;
    double value() const { return static_cast<double>(num) / den; }
};

// The exact rate behind a rate stored as a float (29.97003 -> 30000/1001, 25 -> 25/1): the
// smallest denominator up to 1001 whose fraction rounds to the same float.
FrameRate frame_rate_from_float(float fps);

}  // namespace qx_redact

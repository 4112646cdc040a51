// The process-wide palette tables, built once on first use and never changed.
#pragma once

#include <cstdint>

namespace qx::image {

struct Palettes {
    Palettes();
    // [0] ascending, [1] reversed
    uint32_t gray[2][256];
    uint32_t spectral256[2][256];
    uint32_t spectral1024[2][1024];
    uint32_t rainbow1024[2][1024];
    uint32_t rainbow256[2][256];
};

// The internal table of a kind (1 to 6) with 256 entries, or 1024 for kinds 3 to 6; else null.
const uint32_t* builtinPalette(int kind, int count);

// The spectral palette of exactly n entries, written to out (reversed: entry n - 1 - i).
void spectral(uint32_t* out, int n, bool reversed);

}  // namespace qx::image

// Byte-to-byte table lookup written for AVX2 byte shuffles; only called where the CPU has AVX2.
#pragma once

#include <cstdint>

namespace qx::analysis::avx2 {

// out[i] = lut[in[i]] for i < count, 256 entries (only their low bytes are used); in may be out.
void lookupBytes(const uint8_t* in, uint8_t* out, int count, const uint16_t* lut);

}  // namespace qx::analysis::avx2

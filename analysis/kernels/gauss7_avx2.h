// The 8-bit blur written for AVX2 with fused multiply-adds; only called where the CPU has both.
#pragma once

#include "filter_kernels.h"

namespace qx::analysis::avx2 {

// As fast::gauss7Bytes, for kernels with byteFloatPath set and a top of 255.
void gauss7Bytes(const uint8_t* const* rows, int count, float* const* blurred, uint8_t* const* out, int width,
                 const Gauss7Kernel& kernel);

}  // namespace qx::analysis::avx2

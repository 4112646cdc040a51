// The 256-entry byte table as sixteen 16-entry tables, one per high nibble: each vector of 32
// samples is looked up in all sixteen by a byte shuffle on the low nibble and the result kept
// where the high nibble matches.
#include "lookup_avx2.h"

#include <immintrin.h>

#include <cstring>

#define QX_AVX2 __attribute__((target("avx2")))

namespace qx::analysis::avx2 {

QX_AVX2 void lookupBytes(const uint8_t* in, uint8_t* out, int count, const uint16_t* lut) {
    constexpr int kNibbles = 16, kVector = 32;
    __m256i tables[kNibbles];
    for (int k = 0; k < kNibbles; ++k) {
        alignas(16) uint8_t part[16];
        for (int i = 0; i < 16; ++i) part[i] = static_cast<uint8_t>(lut[16 * k + i]);
        tables[k] = _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(part)));
    }
    const __m256i lowNibble = _mm256_set1_epi8(0x0F);
    int i = 0;
    for (; i + kVector <= count; i += kVector) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i));
        const __m256i lo = _mm256_and_si256(v, lowNibble);
        const __m256i hi = _mm256_and_si256(_mm256_srli_epi16(v, 4), lowNibble);
        __m256i result = _mm256_setzero_si256();
        for (int k = 0; k < kNibbles; ++k) {
            const __m256i here = _mm256_cmpeq_epi8(hi, _mm256_set1_epi8(static_cast<char>(k)));
            result = _mm256_or_si256(result, _mm256_and_si256(here, _mm256_shuffle_epi8(tables[k], lo)));
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), result);
    }
    for (; i < count; ++i) out[i] = static_cast<uint8_t>(lut[in[i]]);
}

}  // namespace qx::analysis::avx2

// Sample loads and stores on byte rows: a 2-byte sample is a little-endian word that need not be
// aligned (a host may hand over rows at any address), so words go through memcpy.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace qx::analysis {

template <class T> inline T loadSample(const uint8_t* row, ptrdiff_t i) {
    T v;
    std::memcpy(&v, row + i * static_cast<ptrdiff_t>(sizeof(T)), sizeof(T));
    return v;
}

template <class T> inline void storeSample(uint8_t* row, ptrdiff_t i, T v) {
    std::memcpy(row + i * static_cast<ptrdiff_t>(sizeof(T)), &v, sizeof(T));
}

}  // namespace qx::analysis

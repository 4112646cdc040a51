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

// The same for a depth known only at run time (1 or 2 bytes a sample), as the scalar twins take it.
inline uint32_t sampleAt(const uint8_t* row, ptrdiff_t i, int bytes) {
    return bytes == 1 ? row[i] : loadSample<uint16_t>(row, i);
}

inline void storeAt(uint8_t* row, ptrdiff_t i, int bytes, uint32_t v) {
    if (bytes == 1) row[i] = static_cast<uint8_t>(v);
    else storeSample<uint16_t>(row, i, static_cast<uint16_t>(v));
}

}  // namespace qx::analysis

#include "scratch_ring.h"

#include <atomic>
#include <cstdio>
#include <cwchar>

namespace qx::support {
namespace {

constexpr unsigned kSlotCount = 32;  // a power of two, so the index may wrap around freely

// Shared by all threads: the index advances atomically, the slots themselves are not guarded
// (a slot is reused once kSlotCount further slots have been taken).
template <class Char>
struct scratch_ring_st {
    std::atomic<unsigned> index{~0u};  // one before slot 0
    Char slots[kSlotCount][kSlotChars];

    Char* take() {
        const unsigned next = index.fetch_add(1, std::memory_order_relaxed) + 1;
        return slots[next % kSlotCount];
    }
};

scratch_ring_st<char> g_narrowRing;
scratch_ring_st<wchar_t> g_wideRing;

}  // namespace

char* take_narrow_slot() { return g_narrowRing.take(); }
wchar_t* take_wide_slot() { return g_wideRing.take(); }

char* format_into(char* out, std::size_t capacity, const char* format, va_list args) {
    out[0] = 0;
    if (format && std::vsnprintf(out, capacity, format, args) < 0) out[0] = 0;
    return out;
}

wchar_t* format_into(wchar_t* out, std::size_t capacity, const wchar_t* format, va_list args) {
    out[0] = 0;
    // glibc reports a cut wide result as -1 and leaves it unterminated.
    if (format && std::vswprintf(out, capacity, format, args) < 0) out[capacity - 1] = 0;
    return out;
}

char* copy_into(char* out, std::size_t capacity, const char* text) {
    std::size_t n = 0;
    if (text)
        for (; n + 1 < capacity && text[n]; ++n) out[n] = text[n];
    out[n] = 0;
    return out;
}

wchar_t* copy_into(wchar_t* out, std::size_t capacity, const wchar_t* text) {
    std::size_t n = 0;
    if (text)
        for (; n + 1 < capacity && text[n]; ++n) out[n] = text[n];
    out[n] = 0;
    return out;
}

}  // namespace qx::support

using namespace qx::support;

extern "C" {

QX_VARNEL_API char* scq_popBufferA(void) { return take_narrow_slot(); }
QX_VARNEL_API wchar_t* scq_popBufferW(void) { return take_wide_slot(); }

}

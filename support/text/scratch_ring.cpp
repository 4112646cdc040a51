#include "scratch_ring.h"

#include <atomic>
#include <cstdio>
#include <cwchar>
#include <mutex>
#include <new>

namespace qx::support {
namespace {

constexpr unsigned kSlotCount = 32;  // a power of two, so the index may wrap around freely

// A ring of slots; the index advances atomically. The slots themselves are not guarded: a slot
// is reused once kSlotCount further slots have been taken from the ring.
template <class Char>
struct scratch_ring_st {
    std::atomic<unsigned> index{~0u};  // one before slot 0
    Char slots[kSlotCount][kSlotChars];

    Char* take() {
        const unsigned next = index.fetch_add(1, std::memory_order_relaxed) + 1;
        return slots[next % kSlotCount];
    }
};

// Each thread that formats gets rings of its own, so that no thread writes a slot another thread
// is still writing or reading. A finished thread's rings go to a pool and serve the next new
// thread: results handed to other threads stay readable memory, as with a shared ring.
struct thread_rings_st {
    scratch_ring_st<char> narrow;
    scratch_ring_st<wchar_t> wide;
    thread_rings_st* nextFree = nullptr;
};

std::mutex g_poolLock;                 // guards g_freeRings
thread_rings_st* g_freeRings = nullptr;
scratch_ring_st<char> g_sharedNarrow;  // for a thread whose rings could not be allocated
scratch_ring_st<wchar_t> g_sharedWide;

// Owned by one thread; returns its rings to the pool when the thread ends.
struct ring_owner_st {
    thread_rings_st* rings = nullptr;
    bool failed = false;
    ~ring_owner_st() {
        if (!rings) return;
        std::lock_guard<std::mutex> hold(g_poolLock);
        rings->nextFree = g_freeRings;
        g_freeRings = rings;
    }
};

thread_local ring_owner_st t_owner;

thread_rings_st* thread_rings() {
    if (t_owner.rings || t_owner.failed) return t_owner.rings;
    {
        std::lock_guard<std::mutex> hold(g_poolLock);
        if (g_freeRings) {
            t_owner.rings = g_freeRings;
            g_freeRings = g_freeRings->nextFree;
            return t_owner.rings;
        }
    }
    t_owner.rings = new (std::nothrow) thread_rings_st;
    t_owner.failed = !t_owner.rings;
    return t_owner.rings;
}

}  // namespace

char* take_narrow_slot() {
    thread_rings_st* rings = thread_rings();
    return rings ? rings->narrow.take() : g_sharedNarrow.take();
}

wchar_t* take_wide_slot() {
    thread_rings_st* rings = thread_rings();
    return rings ? rings->wide.take() : g_sharedWide.take();
}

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

namespace {

template <class Char>
Char* copy_text(Char* out, std::size_t capacity, const Char* text) {
    std::size_t n = 0;
    if (text)
        for (; n + 1 < capacity && text[n]; ++n) out[n] = text[n];
    out[n] = 0;
    return out;
}

}  // namespace

char* copy_into(char* out, std::size_t capacity, const char* text) { return copy_text(out, capacity, text); }
wchar_t* copy_into(wchar_t* out, std::size_t capacity, const wchar_t* text) { return copy_text(out, capacity, text); }

}  // namespace qx::support

using namespace qx::support;

extern "C" {

QX_VARNEL_API char* scq_popBufferA(void) { return take_narrow_slot(); }
QX_VARNEL_API wchar_t* scq_popBufferW(void) { return take_wide_slot(); }

}

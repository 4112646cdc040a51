// Per-thread formatting buffers of the logging path. A text formatted into a scratch slot can be
// overwritten by other threads (32 takes later) while its writer waits for a lock; a text in the
// writer's own buffer cannot. Nested uses (a guard's name, then its line) take the next level.
#pragma once

#include "text/scratch_ring.h"

namespace qx::support {

// Used only by the thread that made it; frees its level when it goes.
template <class Char>
class work_buffer_ct {
public:
    work_buffer_ct() : m_level(t_depth++) {}
    ~work_buffer_ct() { --t_depth; }
    work_buffer_ct(const work_buffer_ct&) = delete;
    work_buffer_ct& operator=(const work_buffer_ct&) = delete;

    // The buffer of kSlotChars characters; a level past the last falls back to a scratch slot.
    Char* get() {
        if (m_level < kLevels) return t_buffers[m_level];
        if constexpr (sizeof(Char) == 1) return take_narrow_slot();
        else return take_wide_slot();
    }

private:
    static constexpr unsigned kLevels = 4;
    static thread_local unsigned t_depth;
    static thread_local Char t_buffers[kLevels][kSlotChars];
    unsigned m_level;
};

template <class Char>
thread_local unsigned work_buffer_ct<Char>::t_depth = 0;
template <class Char>
thread_local Char work_buffer_ct<Char>::t_buffers[kLevels][kSlotChars];

}  // namespace qx::support

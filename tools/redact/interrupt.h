// Ctrl-C and SIGTERM during a run: the first one only raises a flag that the work loop polls, so
// the run stops between frames and removes what it wrote; a second one ends the process at once.
#pragma once

namespace qx_redact {

// Installs the handlers for its lifetime (one at a time, on the main thread).
class InterruptGuard {
public:
    InterruptGuard();
    ~InterruptGuard();
    InterruptGuard(const InterruptGuard&) = delete;
    InterruptGuard& operator=(const InterruptGuard&) = delete;
};

// True once SIGINT or SIGTERM arrived (async-signal-safe to read).
bool interrupted();
// The signal that arrived, 0 when none.
int interrupt_signal();

}  // namespace qx_redact

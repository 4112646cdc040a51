#include "interrupt.h"

#include <csignal>

namespace qx_redact {
namespace {

volatile std::sig_atomic_t g_signal = 0;
struct sigaction g_old_int;
struct sigaction g_old_term;

void on_signal(int sig) {
    g_signal = sig;
    // The next one of the same kind takes the default action and ends the process.
    std::signal(sig, SIG_DFL);
}

}  // namespace

InterruptGuard::InterruptGuard() {
    g_signal = 0;
    struct sigaction sa {};
    sa.sa_handler = on_signal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, &g_old_int);
    sigaction(SIGTERM, &sa, &g_old_term);
}

InterruptGuard::~InterruptGuard() {
    sigaction(SIGINT, &g_old_int, nullptr);
    sigaction(SIGTERM, &g_old_term, nullptr);
}

bool interrupted() { return g_signal != 0; }
int interrupt_signal() { return g_signal; }

}  // namespace qx_redact

// Generated corpus of the command-line fuzz target: every short line over the characters the
// splitting rules care about. The text seeds (command_line_seeds.txt) come in through --lines.
#include "replay.h"

namespace {

// All lines of up to `length` characters over a small alphabet: quotes, backslashes and blanks in
// every order, which is where the rules have their corners.
void run_generated(std::string& prefix, size_t length, const replay_sink_ft& run) {
    static const char kAlphabet[] = {'a', ' ', '\t', '"', '\\'};
    run(prefix);
    if (prefix.size() == length)
        return;
    for (char c : kAlphabet) {
        prefix.push_back(c);
        run_generated(prefix, length, run);
        prefix.pop_back();
    }
}

}  // namespace

void replay_generated(const replay_sink_ft& run) {
    std::string prefix;
    run_generated(prefix, 6, run);
}

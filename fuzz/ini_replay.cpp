// Generated corpus of the settings-file fuzz target: every short input over the characters the
// rules care about. The hex seeds (ini_seeds.txt) come in through --hex.
#include "replay.h"

namespace {

// All inputs of up to `length` tokens: brackets, equals, comments, quotes, blanks and line ends
// in every order, which is where the rules have their corners.
void run_generated(std::string& prefix, std::size_t length, const replay_sink_ft& run) {
    static const char* const kTokens[] = {"[", "]", "=", ";", "\"", " ", "\r\n", "\n", "k", "\xEF\xBB\xBF"};
    run(prefix);
    if (length == 0) return;
    for (const char* token : kTokens) {
        const std::size_t before = prefix.size();
        prefix += token;
        run_generated(prefix, length - 1, run);
        prefix.resize(before);
    }
}

}  // namespace

void replay_generated(const replay_sink_ft& run) {
    std::string prefix;
    run_generated(prefix, 5, run);
}

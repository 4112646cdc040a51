// Generated corpus of the encoder command-line fuzz target: every short sequence of the options and
// words the rewriting looks for, in every order (missing, repeated, at the end without a value).
#include "replay.h"

namespace {

void run_generated(std::string& prefix, int words, const replay_sink_ft& run) {
    // Whole options, so that accepted lines come out at a small depth, and lone words for the rest.
    static const char* const kWords[] = {"-s 8x4", "-pix_fmt bgr24", "-pix_fmt bgra", "-i -", "-r 25",
                                         "-s", "-i", "bgr24", "\"a b\""};
    run(prefix);
    if (words == 0)
        return;
    for (const char* w : kWords) {
        const std::size_t size = prefix.size();
        prefix += prefix.empty() ? w : std::string(" ") + w;
        run_generated(prefix, words - 1, run);
        prefix.resize(size);
    }
}

}  // namespace

void replay_generated(const replay_sink_ft& run) {
    std::string prefix;
    run_generated(prefix, 5, run);
}

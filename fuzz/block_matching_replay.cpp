// Generated corpus of the block-matching fuzz target: inputs from a fixed-seed generator, biased
// toward small values so that blocks and targets often fit and matches happen.
#include <random>

#include "replay.h"

void replay_generated(const replay_sink_ft& run) {
    std::mt19937 rng(23);
    for (int i = 0; i < 800; ++i) {
        std::string input(static_cast<size_t>(rng() % 9000), '\0');
        for (char& c : input) c = static_cast<char>(rng() % 3 == 0 ? rng() % 8 : rng());
        run(input);
    }
}

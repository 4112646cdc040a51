// Generated corpus of the edge and FFT fuzz target: inputs from a fixed-seed generator, so that
// sizes, depths, rectangles (inside, across and outside the bitmaps) and FFT sizes all vary.
#include <random>

#include "replay.h"

void replay_generated(const replay_sink_ft& run) {
    std::mt19937 rng(17);
    for (int i = 0; i < 1500; ++i) {
        std::string input(static_cast<size_t>(rng() % 6000), '\0');
        for (char& c : input) c = static_cast<char>(rng());
        run(input);
    }
}

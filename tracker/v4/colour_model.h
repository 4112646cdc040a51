// Colour likelihood of the appearance tracker: how much more often each coarse colour occurs on the
// target than around it. It holds where a template fails (a person who turns or swings an arm) and
// tells a red coat from a black one.
#pragma once

#include <array>

#include "correlation_map.h"
#include "features.h"

namespace qx::tracker {

// Target and surroundings histograms (each summing to 1) and the target histogram of the anchor.
// Used by one thread at a time (its tracker's); no locks.
class ColourModel {
public:
    // Learns from f, whose width x height part at (x, y) is the target and the rest its surroundings.
    void learn(const Features& f, int x, int y, int width, int height);
    // Moves the histograms a share `rate` towards those of f (laid out as for learn).
    void adapt(const Features& f, int x, int y, int width, int height, float rate);
    // Mean target likelihood (0 to 1) of each width x height placement in f, columns x rows as the
    // correlation map.
    void placementScores(const Features& f, int width, int height, ScoreMap* out) const;
    // Bhattacharyya coefficient (0 to 1) of the colours of look against the target as learned.
    float anchorLikeness(const Features& look) const;

private:
    using Histogram = std::array<float, kColourBins>;
    static void count(const Features& f, int x, int y, int width, int height, Histogram* inside, Histogram* outside);

    Histogram target_{}, around_{}, anchor_{};
};

}  // namespace qx::tracker

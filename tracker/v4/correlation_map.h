// Normalised cross-correlation of a multi-channel template with every placement in a larger
// picture: the channels are one long vector, each less its own mean.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include "features.h"

namespace qx::tracker {

// A template ready for correlation: each channel less its mean, and the norm of all of them.
struct ZeroMeanTemplate {
    int width = 0, height = 0;
    std::array<std::vector<float>, kFeatureChannels> values;
    double norm = 0;  // 0 for a flat template
};

ZeroMeanTemplate zeroMean(const Features& look);

// Scores of every placement of a template in a picture: columns x rows, row by row.
struct ScoreMap {
    int columns = 0, rows = 0;
    std::vector<float> scores;
    float at(int kx, int ky) const { return scores[static_cast<size_t>(ky) * columns + kx]; }
};

// Correlation coefficient (-1 to 1) of t with each placement in picture (at least the template's
// size); 0 where the placement or the template is flat.
void normalisedCorrelation(const Features& picture, const ZeroMeanTemplate& t, ScoreMap* out);

// Correlation coefficient of a picture with a template of its size; 0 where either is flat.
float correlationCoefficient(const Features& a, const ZeroMeanTemplate& b);

}  // namespace qx::tracker

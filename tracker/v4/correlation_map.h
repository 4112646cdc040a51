// Normalised cross-correlation of a template with every position of a larger plane.
#pragma once

#include <cstddef>
#include <vector>

namespace qx::tracker {

// A template ready for correlation: its values less their mean, and the norm of those.
struct ZeroMeanTemplate {
    int width = 0, height = 0;
    std::vector<float> values;
    double norm = 0;
};

ZeroMeanTemplate zeroMean(const float* values, int width, int height);

// Scores of every placement of a template in a plane: columns x rows, row by row.
struct ScoreMap {
    int columns = 0, rows = 0;
    std::vector<float> scores;
    float at(int kx, int ky) const { return scores[static_cast<size_t>(ky) * columns + kx]; }
};

// Correlation coefficient (-1 to 1) of t with each placement in plane (width x height, at least the
// template's size); 0 where the plane or the template is flat.
void normalisedCorrelation(const float* plane, int width, int height, const ZeroMeanTemplate& t, ScoreMap* out);

// Correlation coefficient of two pictures of the same size; 0 where either is flat.
float correlationCoefficient(const float* a, const float* b, int count);

}  // namespace qx::tracker

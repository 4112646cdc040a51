// The profile match over every candidate position of a search window.
#pragma once

#include <qx/image/bitmap.h>
#include <qx/image/geometry.h>

#include <cstdint>
#include <vector>

#include "search_window.h"

namespace qx::tracker {

// Column and row profiles of every candidate, from running sums over the window's weights.
struct CandidateProfiles {
    int columns = 0, rows = 0;      // candidates across and down
    int windowWidth = 0;            // columns of the weight picture
    std::vector<double> rowValues;  // window row i, candidate column kx: row profile value
    std::vector<double> columnSums; // candidate row ky, window column j: column profile value
};

CandidateProfiles candidateProfiles(const qx_bitmap_st& frame, const SearchWindow& window, const qx_rect_st& previous,
                                    const int32_t* unitOf);

// Single-precision distance of a profile: sqrt(min(sum of squares / total^2, 9999999)) / extent,
// the sums being in weight units of which `total` make a weight of 1.
float profileDistance(double sumOfSquares, double total, int extent);

struct BestCandidate {
    bool found = false;
    int kx = -1, ky = -1;
    float columnDistance, rowDistance;
    // The present position's own distances, when they differ from the best found by then.
    bool presentDiffers = false;
    float presentColumn = 0, presentRow = 0;
    int presentBestKx = -1, presentBestKy = -1;
    float presentBestColumn = 0, presentBestRow = 0;
};

// Scans ky, then kx, upward; a candidate becomes the best when its distance sum is strictly
// smaller (ties keep the earlier one). References are indexed by frame column and row.
BestCandidate bestCandidate(const CandidateProfiles& profiles, const SearchWindow& window, const qx_rect_st& previous,
                            const double* columnReference, const double* rowReference, double totalUnits);

}  // namespace qx::tracker

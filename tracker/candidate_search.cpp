/*
 * Finds the position in a search window where a box of the previous size best matches the
 * reference column and row profiles. candidateProfiles() converts the window's pixels to units
 * once and builds sliding sums from them; bestCandidate() then scores positions from those tables
 * alone, a row of candidates at a time, with profileDistance() scaling the result. Both must be
 * given the same window and previous box, since these fix the table layout.
 */
#include "candidate_search.h"

#include <qx/tracker/tracking.h>

#include <algorithm>
#include <cmath>

#include "kernels/profile_kernels.h"

namespace qx::tracker {

CandidateProfiles candidateProfiles(const qx_bitmap_st& frame, const SearchWindow& window, const qx_rect_st& previous,
                                    const int32_t* unitOf) {
    CandidateProfiles p;
    p.columns = window.columns;
    p.rows = window.rows;
    // Only the columns and rows some candidate covers.
    const int width = window.columns + previous.width - 1;
    // Five candidate rows for a box 10 high cover 5 + 10 - 1 = 14 lines.
    const int height = window.rows + previous.height - 1;
    p.windowWidth = width;
    std::vector<int32_t> weights(static_cast<size_t>(width) * height);
    for (int i = 0; i < height; ++i) {
        const uint8_t* line = frame.data + static_cast<int64_t>(window.top + i) * frame.bytePerLine + int64_t{window.left} * 3;
        fast::colourUnits(line, width, unitOf, &weights[static_cast<size_t>(width) * i]);
    }
    // Entry i * columns + kx belongs to line i of the box at kx, while columnSums has a full
    // window width per ky.
    p.rowValues.resize(static_cast<size_t>(height) * p.columns);
    for (int i = 0; i < height; ++i)
        fast::slidingSums(&weights[static_cast<size_t>(width) * i], width, previous.width,
                          &p.rowValues[static_cast<size_t>(p.columns) * i]);
    p.columnSums.resize(static_cast<size_t>(p.rows) * width);
    fast::slidingColumnSums(weights.data(), width, width, previous.height, p.rows, p.columnSums.data());
    return p;
}

// Dividing by the squared total makes the distance independent of the box's weight, so total must
// not be zero. Squares of 400 with total 100 and extent 10 give 0.04, root 0.2, result 0.02, if
// the cap is not reached.
float profileDistance(double sumOfSquares, double total, int extent) {
    const float capped = static_cast<float>(std::min(sumOfSquares / (total * total), double{QX_TRACKING_NO_DISTANCE}));
    return static_cast<float>(std::sqrt(static_cast<double>(capped))) / static_cast<float>(extent);
}

BestCandidate bestCandidate(const CandidateProfiles& p, const SearchWindow& window, const qx_rect_st& previous,
                            const double* columnReference, const double* rowReference, double totalUnits) {
    BestCandidate best;
    best.columnDistance = QX_TRACKING_NO_DISTANCE;
    best.rowDistance = QX_TRACKING_NO_DISTANCE;
    const int presentKx = previous.x - window.left, presentKy = previous.y - window.top;
    // Both hold one sum per horizontal position, as all candidates of a row are added up together;
    // hence the reset for each ky.
    std::vector<double> columnSquares(p.columns), rowSquares(p.columns);
    for (int ky = 0; ky < p.rows; ++ky) {
        std::fill(columnSquares.begin(), columnSquares.end(), 0.0);
        std::fill(rowSquares.begin(), rowSquares.end(), 0.0);
        // Column l of candidate kx is window column kx + l, so one run of neighbouring sums serves
        // all candidates. The references are indexed by frame position.
        for (int l = 0; l < previous.width; ++l)
            fast::addSquaredDifferences(&p.columnSums[static_cast<size_t>(p.windowWidth) * ky + l],
                                        columnReference[previous.x + l], p.columns, columnSquares.data());
        for (int r = 0; r < previous.height; ++r)
            fast::addSquaredDifferences(&p.rowValues[static_cast<size_t>(p.columns) * (ky + r)], rowReference[previous.y + r],
                                        p.columns, rowSquares.data());
        for (int kx = 0; kx < p.columns; ++kx) {
            const float dCol = profileDistance(columnSquares[kx], totalUnits, previous.width);
            const float dRow = profileDistance(rowSquares[kx], totalUnits, previous.height);
            // Strictly greater, so on a tie the earlier candidate stays: the upper one, then the
            // left one.
            if (best.columnDistance + best.rowDistance > dCol + dRow) {
                best.found = true;
                best.kx = kx;
                best.ky = ky;
                best.columnDistance = dCol;
                best.rowDistance = dRow;
            }
            // Compares staying in place with the best found so far in scan order; later candidates
            // may still replace that best, so its values are stored separately. If the present
            // position has just become the best, the distances are equal and nothing is recorded.
            if (kx == presentKx && ky == presentKy && dCol != best.columnDistance && dRow != best.rowDistance) {
                best.presentDiffers = true;
                best.presentColumn = dCol;
                best.presentRow = dRow;
                best.presentBestKx = best.kx;
                best.presentBestKy = best.ky;
                best.presentBestColumn = best.columnDistance;
                best.presentBestRow = best.rowDistance;
            }
        }
    }
    return best;
}

}  // namespace qx::tracker

/*
 * Learning and searching both start by bringing the frame into one 24-bit working picture, and
 * everything after that reads only this picture. Learning turns the target's pixels into at most
 * five colour counts, then into column and row profiles stored at absolute frame coordinates. A
 * search scores the positions of a window against those profiles and moves only on a close match.
 * After a move the profiles are taken again at the new place, while the colours stay as first
 * learned. The profiles thus belong to the last rectangle output, which the next search should be
 * given as previous.
 */
#include "cb_tracking.h"

#include <qx/image/convert.h>
#include <qx/image/copy_resize.h>
#include <qx/support/trace.h>

#include <algorithm>

#include "candidate_search.h"
#include "search_window.h"

using qx::tracker::BestCandidate;
using qx::tracker::SearchWindow;

namespace {

constexpr float kUncountedTop = 0.3f;  // the upper part of a target (a head, a roof) changes most
constexpr qx_rect_st kNoRect{0, 0, 0, 0};

// The row offset is formed in 64 bits so that a large picture cannot overflow int; 3 is the bytes
// of one 24-bit pixel.
const uint8_t* pixelAt(const qx_bitmap_st& bmp, int x, int y) {
    return bmp.data + static_cast<int64_t>(y) * bmp.bytePerLine + int64_t{x} * 3;
}

}  // namespace

std::unique_ptr<qx_CBTracking_ct> qx_CBTracking_ct::create(int width, int height) {
    std::unique_ptr<qx_CBTracking_ct> t(new qx_CBTracking_ct());
    if (t->working_.Allocate(width, height, 24, 1, nullptr) <= 0) return nullptr;
    // Both references span the whole frame rather than the target, so a moved rectangle can index
    // them by its own coordinates without resizing.
    t->columnReference_.assign(static_cast<size_t>(width), 0.0);
    t->rowReference_.assign(static_cast<size_t>(height), 0.0);
    return t;
}

qx_CBTracking_ct::~qx_CBTracking_ct() = default;

int qx_CBTracking_ct::takeFrame(const qx_bitmap_st* src) {
    if (src->bitPerPixel == 24) return QX_BMP_Copy(src, nullptr, &working_, 0, 0);
    return QX_BMP_Convert(src, &working_);
}

void qx_CBTracking_ct::learnColours(const qx_rect_st& t) {
    std::array<uint32_t, qx::tracker::kColourCount> counts{};
    // The skipped part is truncated: a height of 9 skips 2 rows (2.7), a height of 3 skips none,
    // so at least one row is always counted.
    for (int y = t.y + static_cast<int>(static_cast<float>(t.height) * kUncountedTop); y < t.y + t.height; ++y) {
        const uint8_t* p = pixelAt(working_, t.x, y);
        for (int x = 0; x < t.width; ++x) ++counts[qx::tracker::colourIndex(p + 3 * x)];
    }
    uint64_t sum = 0;
    uint32_t slotCount[kSlots] = {};
    for (int slot = 0; slot < kSlots; ++slot) {
        // Each round takes the largest remaining count and zeroes it, so the next round finds the
        // next strongest colour. A target with fewer than five colours leaves the later slots at
        // -1.
        const auto strongest = std::max_element(counts.begin(), counts.end());  // lowest index on ties
        dominantIndex_[slot] = -1;
        if (*strongest == 0) continue;
        dominantIndex_[slot] = static_cast<int>(strongest - counts.begin());
        slotCount[slot] = *strongest;
        sum += *strongest;
        *strongest = 0;
    }
    // A tracker can learn a second target, and without this clearing the colours of the first
    // would still carry weight.
    unitOf_.fill(0);
    for (int slot = 0; slot < kSlots; ++slot) {
        // Weights are shares of the chosen colours only, not of all pixels: counts 60, 30 and 10
        // give 0.6, 0.3 and 0.1. The unit table keeps the whole counts, so profile sums stay
        // exact.
        dominantWeight_[slot] = dominantIndex_[slot] < 0 ? 0.0f : static_cast<float>(slotCount[slot]) / static_cast<float>(sum);
        if (dominantIndex_[slot] >= 0) unitOf_[dominantIndex_[slot]] = static_cast<int32_t>(slotCount[slot]);
    }
    totalUnits_ = static_cast<double>(sum);
}

void qx_CBTracking_ct::learnReferences(const qx_rect_st& r) {
    // The whole frame is cleared, since the rectangle learned before may have covered columns and
    // rows outside this one.
    std::fill(columnReference_.begin(), columnReference_.end(), 0.0);
    std::fill(rowReference_.begin(), rowReference_.end(), 0.0);
    std::vector<int32_t> units(static_cast<size_t>(r.width));
    for (int y = r.y; y < r.y + r.height; ++y) {
        qx::tracker::fast::colourUnits(pixelAt(working_, r.x, y), r.width, unitOf_.data(), units.data());
        double rowSum = 0;
        // One pass feeds both profiles: units 60, 0, 30 make a row value of 90 and add 60, 0 and
        // 30 to their columns.
        for (int x = 0; x < r.width; ++x) {
            rowSum += units[x];
            columnReference_[r.x + x] += units[x];
        }
        rowReference_[y] = rowSum;
    }
}

int qx_CBTracking_ct::learn(const qx_bitmap_st* src, const qx_rect_st& target) {
    const int status = takeFrame(src);
    if (status < 0) return status;
    // Must come before the references, which are measured through the unit table filled here.
    learnColours(target);
    for (int slot = 0; slot < kSlots; ++slot) QX_DBG::Trace("%d, %f\n", dominantIndex_[slot], dominantWeight_[slot]);
    learnReferences(target);
    QX_DBG::Trace("%d, %d, %d, %d\n", target.x, target.y, target.width, target.height);
    last_ = {0, 0, QX_TRACKING_NO_DISTANCE, QX_TRACKING_NO_DISTANCE, kNoRect, target};
    return 0;
}

int qx_CBTracking_ct::search(const qx_bitmap_st* src, qx_rect_st previous, qx_rect_st* output) {
    const int status = takeFrame(src);
    if (status < 0) return status;
    const SearchWindow window = qx::tracker::searchWindow(previous, width(), height());
    if (window.nx <= 0 || window.ny <= 0) {
        *output = previous;
        last_ = {QX_TRACKING_NO_ROOM, 0, QX_TRACKING_NO_DISTANCE, QX_TRACKING_NO_DISTANCE, kNoRect, previous};
        return QX_TRACKING_NO_ROOM;
    }
    QX_DBG::Trace("search2\n");
    const qx::tracker::CandidateProfiles profiles = qx::tracker::candidateProfiles(working_, window, previous, unitOf_.data());
    QX_DBG::Trace("search3\n");
    const BestCandidate best = qx::tracker::bestCandidate(profiles, window, previous, columnReference_.data(),
                                                          rowReference_.data(), totalUnits_);
    if (best.presentDiffers)
        QX_DBG::Trace("%f, %f, (%d, %d), %f, %f\n", best.presentColumn, best.presentRow, best.presentBestKx,
                      best.presentBestKy, best.presentBestColumn, best.presentBestRow);
    QX_DBG::Trace("search4");

    // The best offsets count from the window's corner: left 90 and kx 12 give x = 102.
    const qx_rect_st candidate = best.found ? qx_rect_st{window.left + best.kx, window.top + best.ky, previous.width, previous.height}
                                            : kNoRect;
    // Each distance must pass on its own, so a very good column match cannot make up for a poor
    // row match.
    const bool accepted = best.found && best.columnDistance <= QX_TRACKING_MAX_DISTANCE &&
                          best.rowDistance <= QX_TRACKING_MAX_DISTANCE;
    *output = accepted ? candidate : previous;
    // Uses the frame just searched. After a rejected move the old profiles stay, still matching
    // the previous rectangle that is returned.
    if (accepted) learnReferences(*output);
    last_ = {QX_TRACKING_SEARCHED, accepted ? 1 : 0, best.columnDistance, best.rowDistance, candidate, *output};
    QX_DBG::Trace("End Search");
    return QX_TRACKING_SEARCHED;
}

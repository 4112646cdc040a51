// Fuzz target of block matching: arbitrary frames, blocks, templates, score pictures and targets
// must give a status, never an access outside the buffers (each sized exactly); a SAD match lies
// in the frame and an edge-matching share is at most 1000.
#include <qx/analysis/block_matching.h>

#include <algorithm>
#include <vector>

#include "analysis_bitmaps.h"
#include "fuzz_support.h"

namespace {

constexpr int kMaxSide = 48;
constexpr int kWorkSide = 256;  // edge matching works in place at this frame size

void fuzzSad(fuzz_bytes_ct& in) {
    const int width = in.small(kMaxSide), height = in.small(kMaxSide);
    std::vector<uint8_t> frame(static_cast<size_t>(std::max(width, 0)) * std::max(height, 0) + 1);
    for (uint8_t& p : frame) p = in.next() % 4;  // few levels: matches happen
    const qx_bounds_st block{in.small(kMaxSide), in.small(kMaxSide), in.small(kMaxSide), in.small(kMaxSide)};
    const int64_t w = block.right - block.left, h = block.bottom - block.top;
    std::vector<uint8_t> templ(static_cast<size_t>(w > 0 && h > 0 ? w * h : 0) + 1);
    const int init = QX_BMA_SADInit(frame.data(), width, height, templ.data(), &block);
    fuzz_check(init == 0 || init == -1);
    qx_point_st found{-1000, -1000};
    const int match = QX_BMA_SADMatching(frame.data(), width, height, templ.data(), &block, &found);
    fuzz_check(match == init || (init == 0 && match == 1));
    if (match == 1) fuzz_check(found.x >= 0 && found.y >= 0 && found.x + w <= width && found.y + h <= height);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_bytes_ct in(data, size);
    fuzzSad(in);
    fuzz_bitmap_ct frame(in, 300, kWorkSide);
    const int fw = frame.bmp()->width, fh = frame.bmp()->height;
    // Mostly a target inside the frame, sometimes one reaching out of it.
    qx_rect_st target{in.below(fw), in.below(fh), 0, 0};
    target.width = in.below(fw - target.x) + 1 + (in.next() % 8 == 0 ? in.small(20) : 0);
    target.height = in.below(fh - target.y) + 1 + (in.next() % 8 == 0 ? in.small(20) : 0);
    // Mostly the template the caller should give (8-bit, the target's size in the working
    // space) and a score picture of the frame's depth; sometimes anything.
    qx_rect_st scaled = target;
    if (fw != kWorkSide || fh != kWorkSide) {
        qx_scaleRect(&scaled, &target, static_cast<float>(kWorkSide) / fw, static_cast<float>(kWorkSide) / fh);
    }
    const bool fitting = in.next() % 4 != 0;
    fuzz_bitmap_ct templ = fitting ? fuzz_bitmap_ct(in, std::clamp(scaled.width, 1, 300), std::clamp(scaled.height, 1, 300), 8)
                                   : fuzz_bitmap_ct(in, 80);
    fuzz_bitmap_ct score = in.next() % 4 != 0 ? fuzz_bitmap_ct(in, kWorkSide, kWorkSide, frame.bmp()->bitPerPixel)
                                              : fuzz_bitmap_ct(in, 300, kWorkSide);
    const int init = QX_BMA_EdgeExactlyMatchingInit(frame.bmp(), templ.bmp(), &target);
    fuzz_check(init <= 0);
    qx_point_st best{};
    const int share = QX_BMA_EdgeExactlyMatching(frame.bmp(), templ.bmp(), score.bmp(), &target, &best, 0);
    fuzz_check(share <= 1000);
    if (share > 0) fuzz_check(best.x >= 0 && best.y >= 0 && best.x < fw && best.y < fh);
    return 0;
}

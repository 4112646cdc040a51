/*
 * Builds the lists of frame numbers that the measures walk, and compares the number drawn in each
 * picture with the one requested.
 */
#include "frame_access_bench_plans.h"

#include <qx_test/media.h>

#include <algorithm>
#include <random>

namespace frame_access {

access_plan_st sequential_plan(int frames) {
    access_plan_st plan{true, {}};
    for (int n = 0; n < frames; ++n) plan.frames.push_back(n);
    return plan;
}

access_plan_st random_plan(int frames, int count, std::uint32_t seed) {
    access_plan_st plan{false, {}};
    std::mt19937 generator(seed);
    // Both bounds are inclusive, so `frames` must be at least 1. Draws are independent and may
    // repeat; an equal seed gives every reader the same requests.
    std::uniform_int_distribution<int> pick(0, frames - 1);
    for (int i = 0; i < count; ++i) plan.frames.push_back(pick(generator));
    return plan;
}

// 1000 frames give 1000 - 1 - 50 = 949; an empty file gives 0 rather than -1.
int deep_frame(int frames) { return std::max(0, frames - 1 - frames / 20); }

picture_st fetch(frame_reader_it& reader, const access_plan_st& plan, std::size_t step) {
    return plan.sequential ? reader.next() : reader.frame(plan.frames[step]);
}

void check_picture(check_result_st& result, const picture_st& p, int requested) {
    const int shown = p.data ? qx_test::media::read_frame_number(p.data, p.width, p.height, p.stride) : -1;
    if (shown == requested) return;
    // The old count is tested, so only the first mismatch fills in the two fields.
    if (result.wrong++ == 0) {
        result.firstRequest = requested;
        result.firstDelivered = shown;
    }
}

check_result_st check_pass(frame_reader_it& reader, const access_plan_st& plan) {
    check_result_st result;
    for (std::size_t step = 0; step < plan.frames.size(); ++step)
        check_picture(result, fetch(reader, plan, step), plan.frames[step]);
    return result;
}

}  // namespace frame_access

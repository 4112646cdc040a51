// The access orders the measures walk, and the check that a delivered picture is the frame asked
// for, by the frame number the test-media generator drew into it. One code for every reader.
#pragma once

#include "frame_access_bench_readers.h"

#include <cstdint>
#include <vector>

namespace frame_access {

// A sequential read of every frame from 0, or requests by number in a given order.
struct access_plan_st {
    bool sequential = false;
    std::vector<int> frames;  // the frame each step asks for (0..n-1 for a sequential read)
};

access_plan_st sequential_plan(int frames);
// `count` frames drawn from 0..frames-1 by a generator seeded with `seed`.
access_plan_st random_plan(int frames, int count, std::uint32_t seed);

// The frame a first request deep into a file asks for: one in the middle of its last tenth.
int deep_frame(int frames);

// One step of a plan: next() for a sequential read, frame(n) otherwise.
picture_st fetch(frame_reader_it& reader, const access_plan_st& plan, std::size_t step);

struct check_result_st {
    int wrong = 0;            // pictures missing or showing another frame number
    int firstRequest = -1;    // the first of them: frame asked for
    int firstDelivered = -1;  // and frame shown (-1: no picture or no readable number)
};

// Counts `p` into `result` unless it shows frame `requested`.
void check_picture(check_result_st& result, const picture_st& p, int requested);

// Walks `plan` on `reader`, checking every picture.
check_result_st check_pass(frame_reader_it& reader, const access_plan_st& plan);

}  // namespace frame_access

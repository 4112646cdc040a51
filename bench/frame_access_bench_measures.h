// The measures of one media file, registered as Google Benchmark runs of one iteration each (one
// pass over a long file is the figure) and recorded for the closing table.
#pragma once

#include <cstdint>
#include <string>

namespace frame_access {

struct media_st {
    std::string label;  // short name in benchmark names and the table
    std::string path;
    int frames = 0;     // frames a plain sequential decode gives
    int randomRequests = 0;
    bool goals = false;  // the goals of ours are judged on this file
    bool passes = true;  // warm open, sequential and random are measured too (else only the cold ones)
};

// In this order, each measure for every reader before the next measure, so that a busy spell of
// the machine falls on neighbours: decode-only time of `ffmpeg -f null`, cold open until the index
// is complete, cold open until a frame in the last tenth, warm open, sequential read, random
// requests in the order drawn with `seed`.
void register_measures(const media_st& media, std::uint32_t seed);

}  // namespace frame_access

// Each measure runs in a process of its own (this program started again with kMeasureFlag), so
// that its peak resident memory (VmHWM) holds that reader and that work alone, and no reader's
// threads or caches are left over for the next measure.
#pragma once

#include "frame_access_bench_plans.h"

#include <cstdint>
#include <string>

namespace frame_access {

enum class measure_et {
    none,        // open nothing: the memory of the process alone
    open_cold,   // open after removing the index file, until frame 0 is there and the index complete
    open_warm,   // the same with the index file a cold open left
    deep_first,  // open after removing the index file, until one exact frame in the last tenth is there
    sequential,  // every frame in order, then the same again as the check pass
    random,      // requests in a seeded order, each checked after its timed step
};

constexpr const char* kMeasureFlag = "--qx-measure";

struct measure_request_st {
    measure_et measure = measure_et::none;
    std::string reader;  // a name of reader_kinds()
    std::string path;
    int frames = 0;    // frames a plain sequential decode gives
    int requests = 0;  // random requests
    std::uint32_t seed = 0;
};

struct measure_report_st {
    double seconds = 0;   // the timed part: the open, the whole read, or the sum of the requests
    double medianMs = 0;  // random requests: latency median and 95th percentile
    double p95Ms = 0;
    check_result_st check;
    double peakMiB = 0;
};

// Runs `request` in a new process of this program. Throws std::runtime_error when it fails.
measure_report_st run_measure(const measure_request_st& request);

// The body of that process (argv after kMeasureFlag); prints the report; returns the exit status.
int measure_process_main(int argc, char** argv);

}  // namespace frame_access

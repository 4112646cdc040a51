// The readers of the comparison and the decoding threads they all get.
#include "frame_access_bench_readers.h"

#include <sched.h>

namespace frame_access {

const std::vector<reader_kind_st>& reader_kinds() {
    static const std::vector<reader_kind_st> kinds = {
        {"ours", open_ours, false},
        {"ffms2", open_ffms2, true},
        {"opencv", open_opencv, true},
    };
    return kinds;
}

const reader_kind_st* find_reader(const std::string& name) {
    for (const reader_kind_st& k : reader_kinds())
        if (name == k.name) return &k;
    return nullptr;
}

int decode_threads() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
    return CPU_COUNT(&set);
}

}  // namespace frame_access

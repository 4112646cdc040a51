// Fuzz target of the ".idx" reader: any bytes as an index file, loaded over a fresh index (with
// entry 0 recorded, as the player loads) and over an empty one. The reader must refuse or load
// within its bounds, and the loaded index must answer queries without leaving them.
#include "frame_index.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string scratch_path() {
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir && *dir ? dir : "/tmp") + "/index_fuzz." + std::to_string(::getpid()) + ".idx";
}

void check(qx_frmVtr_ct& index, int result) {
    if (result < -3) std::abort();
    const int capacity = index.capacity(), last = index.last();
    if (last >= capacity || capacity > qx_frmVtr_ct::kMaxFrames) std::abort();
    if (result >= 0 && result != last) std::abort();
    for (int i : {-1, 0, last / 2, last, last + 1, capacity}) {
        const int key = index.last_key_at_or_before(i);
        if (key > last) std::abort();
        const int n = index.refine(i, INT64_MAX / 2, 0);
        if (n < 0 || n > (capacity > last + 1 ? last + 1 : capacity)) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = scratch_path();
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);

    constexpr int kBound = 5000;
    qx_frmVtr_ct started;
    started.resize(300);
    started.record(0, true, 48, 0, 0);
    check(started, started.load(path, kBound));

    qx_frmVtr_ct empty;
    check(empty, empty.load(path, kBound));
    std::remove(path.c_str());
    return 0;
}

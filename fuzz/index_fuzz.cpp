// Fuzz target of the ".idx" frame-index reader: an index in the state the player has when it loads
// the file, then the file. Whatever the bytes, loading must not fault or allocate beyond the bound;
// a refused file must leave the index as it was; queries must stay inside the index; an accepted
// file must keep the recorded frames, hold only recorded frames up to its last, and survive being
// written and read again unchanged.
#include "index_fuzz.h"

#include "fuzz_support.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <vector>

namespace {

struct index_state_st {
    int recorded;
    int count;
    int bound;
};

index_state_st state_of(const uint8_t* p) {
    index_state_st s{};
    s.recorded = p[0] % 32;
    s.count = p[1] | p[2] << 8;
    if (s.count < s.recorded) s.count = s.recorded;
    // The player's bound: the file may correct the container's count, not multiply it.
    s.bound = p[3] & 1 ? INT_MAX : std::max(2 * s.count, s.count + 1000);
    return s;
}

// An index sized and filled as the player's is when it reads the file.
void start(qx_frmVtr_ct& index, const index_state_st& s) {
    fuzz_check(index.resize(s.count) == 0);
    record_decoded(index, s.recorded);
}

// The first `n` entries (fewer when the index is smaller).
std::vector<qx_frmEntry_st> entries_of(qx_frmVtr_ct& index, size_t n) {
    std::vector<qx_frmEntry_st> all(std::min(n, static_cast<size_t>(index.capacity())));
    for (size_t i = 0; i < all.size(); ++i) fuzz_check(index.entry(static_cast<int>(i), &all[i]));
    return all;
}

bool same(const qx_frmEntry_st& a, const qx_frmEntry_st& b) {
    return a.key == b.key && a.pos == b.pos && a.pts == b.pts && a.seekKey == b.seekKey;
}

bool same_prefix(const std::vector<qx_frmEntry_st>& a, const std::vector<qx_frmEntry_st>& b, size_t n) {
    if (a.size() < n || b.size() < n) return false;
    for (size_t i = 0; i < n; ++i)
        if (!same(a[i], b[i])) return false;
    return true;
}

}  // namespace

void record_decoded(qx_frmVtr_ct& index, int frames) {
    for (int i = 0; i < frames; ++i) {
        const int64_t pts = 324000000 + 3000 * static_cast<int64_t>(i);
        const int64_t keyPts = 324000000 + 3000 * static_cast<int64_t>(i - i % 12);
        index.record(i, i % 12 == 0, 1000 + 500 * i + (i % 3 == 1 ? -700 : 0), pts, keyPts * 100 / 9);
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < kIndexStateBytes) return 0;
    const index_state_st s = state_of(data);
    const fuzz_scratch_file_ct file(".idx");
    file.write(data + kIndexStateBytes, size - kIndexStateBytes);

    qx_frmVtr_ct index;
    start(index, s);
    // A load writes no entry beyond the records the file holds.
    const size_t reach = std::max<size_t>(s.recorded, (size - kIndexStateBytes) / 16 + 1);
    const std::vector<qx_frmEntry_st> before = entries_of(index, reach);
    const int capacityBefore = index.capacity(), lastBefore = index.last();
    const int loaded = index.load(file.path(), s.bound);
    fuzz_check(loaded >= -3 && index.capacity() <= qx_frmVtr_ct::kMaxFrames);

    const std::vector<qx_frmEntry_st> after = entries_of(index, reach);
    const int last = index.last();
    // Whatever the result: the size stays within the bound, the recorded frames stay, and no frame
    // past the last is taken from the file.
    fuzz_check(index.capacity() <= std::max(s.count, s.bound) && last < index.capacity());
    fuzz_check(same_prefix(after, before, static_cast<size_t>(std::min(s.recorded, index.capacity()))));
    for (size_t i = static_cast<size_t>(last + 1); i < after.size(); ++i) fuzz_check(after[i].key == -1);
    // Queries on whatever was loaded stay inside the index.
    for (int i : {-1, 0, last / 2, last, last + 1, index.capacity()}) {
        fuzz_check(index.last_key_at_or_before(i) <= last);
        const int n = index.refine(i, INT64_MAX / 2, 0);
        fuzz_check(n >= 0 && n <= std::min(last + 1, index.capacity()));
    }
    if (loaded == -3) {
        fuzz_check(index.capacity() == capacityBefore && last == lastBefore);  // refused: nothing taken
        return 0;
    }
    if (loaded < 0) return 0;

    // Accepted: every frame up to the last is a recorded one.
    fuzz_check(loaded <= last);
    fuzz_check(static_cast<size_t>(last) < after.size());
    for (int i = 0; i <= last; ++i) fuzz_check(after[i].key == 0 || after[i].key == 1);

    // What was loaded is written and read back unchanged by an index in the same state.
    const fuzz_scratch_file_ct again(".again.idx");
    fuzz_check(index.save(again.path()) == last);
    qx_frmVtr_ct reread;
    start(reread, s);
    fuzz_check(reread.load(again.path(), s.bound) == last);
    const std::vector<qx_frmEntry_st> back = entries_of(reread, reach);
    fuzz_check(reread.last() == last && same_prefix(back, after, static_cast<size_t>(last) + 1));
    return 0;
}

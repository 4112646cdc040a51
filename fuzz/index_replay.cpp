// Generated corpus of the frame-index fuzz target: files of a few sizes written by the index's own
// writer, loaded by indexes in several states, then the same files cut short, with header counts
// that are huge, negative or do not fit each other, foreign and older signatures, impossible key
// flags, the largest steps and single bytes changed. The hex seeds (index_seeds.txt) come in
// through --hex.
#include "index_fuzz.h"

#include "fuzz_support.h"
#include "replay.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace {

void put32(std::string& s, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>(v >> (8 * i));
}

// The ".idx" file the writer makes for a decoded run of `frames` frames in an index of `capacity`.
std::string written_file(int frames, int capacity) {
    qx_frmVtr_ct index;
    fuzz_check(index.resize(capacity) == 0);
    record_decoded(index, frames);
    const fuzz_scratch_file_ct file(".gen.idx");
    fuzz_check(index.save(file.path()) == frames - 1);
    return file.read();
}

std::string state(int recorded, int count, bool unbounded) {
    return {static_cast<char>(recorded), static_cast<char>(count & 0xFF), static_cast<char>(count >> 8),
            static_cast<char>(unbounded ? 1 : 0)};
}

}  // namespace

void replay_generated(const replay_sink_ft& run) {
    struct size_st {
        int frames, capacity;
    };
    const size_st sizes[] = {{0, 1}, {1, 1}, {2, 2}, {13, 13}, {13, 40}, {300, 300}};
    for (const size_st& size : sizes) {
        const std::string good = written_file(size.frames, size.capacity);
        const int records = size.frames;
        // Whole and cut short (inside the header, between records, inside the last record), for
        // indexes that have recorded nothing, less or more than the file and were sized otherwise.
        for (int recorded : {0, 1, 5, 13})
            for (int count : {size.capacity, size.capacity / 2, size.capacity + 7})
                for (bool unbounded : {false, true}) {
                    const std::string head = state(recorded, count, unbounded);
                    run(head + good);
                    for (size_t cut : {size_t{0}, size_t{10}, size_t{16}, size_t{16} + 16 * (records / 2), good.size() - 5})
                        if (cut < good.size()) run(head + good.substr(0, cut));
                }

        // Edited headers and records, for an index that has recorded the first frame.
        for (bool unbounded : {false, true}) {
            const std::string head = state(1, size.capacity, unbounded);
            auto with32 = [&](size_t at, uint32_t v) {
                std::string b = good;
                put32(b, at, v);
                run(head + b);
            };
            const uint32_t bound = static_cast<uint32_t>(std::max(2 * size.capacity, size.capacity + 1000));
            for (uint32_t capacity : {0u, 1u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu, bound, bound + 1,
                                      uint32_t(qx_frmVtr_ct::kMaxFrames + 1)})
                with32(0, capacity);
            for (uint32_t last : {0xFFFFFFFFu, 0xFFFFFFFEu, 0x80000000u, 0x7FFFFFFFu, uint32_t(size.capacity),
                                  uint32_t(records), uint32_t(records - 2)})
                with32(4, last);
            for (const char* signature : {"QX160606", "QX999999", "QX-60607", "ZX160607", "QX16060"}) {
                std::string b = good;
                b.replace(8, 8, signature, 8);
                run(head + b);
            }
            if (records < 2) continue;
            const size_t lastRecord = 16 + 16 * static_cast<size_t>(records - 1);
            for (uint32_t flag : {2u, 0xFFFFu, 0x10000u}) with32(lastRecord, flag << 16);
            for (uint32_t step : {0x7FFFFFFFu, 0x80000000u, 0u})
                for (size_t field : {4u, 8u, 12u}) with32(lastRecord + field, step);
        }
    }
    // A file of 40 frames with every header byte and a spread of record bytes changed, and every
    // truncation of it, for an index with entry 0 recorded and for an empty one.
    const std::string valid = written_file(40, 40);
    for (const std::string& head : {state(1, 300, false), state(0, 0, false)}) {
        for (size_t n = 0; n <= valid.size(); ++n) run(head + valid.substr(0, n));
        for (size_t at = 0; at < valid.size(); at += at < 32 ? 1 : 7)
            for (uint8_t v : {0x00, 0x01, 0x7F, 0x80, 0xFF}) {
                std::string changed = valid;
                changed[at] = static_cast<char>(v);
                run(head + changed);
            }
    }

    // The largest capacity the index takes, with no bound of the caller's.
    std::string largest = written_file(13, 13);
    put32(largest, 0, qx_frmVtr_ct::kMaxFrames);
    run(state(1, 13, true) + largest);
}

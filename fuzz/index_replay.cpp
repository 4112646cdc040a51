// Generated corpus of the ".idx" fuzz target: a valid index written by the index itself with every
// header byte and a spread of record bytes changed, and every truncation of it. The hex seeds
// (index_seeds.txt) come in through --hex.
#include "frame_index.h"
#include "replay.h"

#include <cstdio>
#include <fstream>
#include <iterator>

namespace {

// A GOP-12 index of 40 frames as the player writes it.
std::string valid_index(const std::string& scratch) {
    qx_frmVtr_ct index;
    index.resize(40);
    for (int i = 0; i < 40; ++i) index.record(i, i % 12 == 0, 48 + 900 * i - (i % 3) * 400, 3000 * i, 40000 * (i - i % 12));
    index.save(scratch);
    std::ifstream in(scratch, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

void replay_generated(const replay_sink_ft& run) {
    const std::string valid = valid_index("index_replay_valid.idx");
    std::remove("index_replay_valid.idx");
    for (size_t n = 0; n <= valid.size(); ++n) run(valid.substr(0, n));
    for (size_t at = 0; at < valid.size(); at += at < 32 ? 1 : 7) {
        for (uint8_t v : {0x00, 0x01, 0x7F, 0x80, 0xFF}) {
            std::string changed = valid;
            changed[at] = static_cast<char>(v);
            run(changed);
        }
    }
}

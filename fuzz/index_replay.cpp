// Replays the ".idx" fuzz target without libFuzzer: the hex seed lines, a valid index written by
// the index itself with every header byte and a spread of record bytes changed, every truncation
// of it, and any files named on the command line (crash inputs saved by the fuzzer).
#include "frame_index.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

void run(const std::vector<uint8_t>& input) { LLVMFuzzerTestOneInput(input.data(), input.size()); }

std::vector<uint8_t> from_hex(const std::string& line) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i + 1 < line.size(); i += 2) {
        if (line[i] == '#') break;
        out.push_back(static_cast<uint8_t>(std::stoul(line.substr(i, 2), nullptr, 16)));
    }
    return out;
}

// A GOP-12 index of 40 frames as the player writes it.
std::vector<uint8_t> valid_index(const std::string& scratch) {
    qx_frmVtr_ct index;
    index.resize(40);
    for (int i = 0; i < 40; ++i) index.record(i, i % 12 == 0, 48 + 900 * i - (i % 3) * 400, 3000 * i, 40000 * (i - i % 12));
    index.save(scratch);
    std::ifstream in(scratch, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s seed-file [input-file...]\n", argv[0]);
        return 2;
    }
    std::ifstream seeds(argv[1]);
    if (!seeds) {
        std::fprintf(stderr, "%s: cannot open the seed file\n", argv[1]);
        return 2;
    }
    size_t count = 0;
    for (std::string line; std::getline(seeds, line);) {
        if (line.empty() || line[0] == '#') continue;
        run(from_hex(line));
        ++count;
    }
    for (int i = 2; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "%s: cannot open the input file\n", argv[i]);
            return 2;
        }
        run(std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {}));
        ++count;
    }
    const std::vector<uint8_t> valid = valid_index("index_replay_valid.idx");
    std::remove("index_replay_valid.idx");
    for (size_t n = 0; n <= valid.size(); ++n, ++count) run(std::vector<uint8_t>(valid.begin(), valid.begin() + n));
    for (size_t at = 0; at < valid.size(); at += at < 32 ? 1 : 7) {
        for (uint8_t v : {0x00, 0x01, 0x7F, 0x80, 0xFF}) {
            std::vector<uint8_t> changed = valid;
            changed[at] = v;
            run(changed);
            ++count;
        }
    }
    std::printf("%zu inputs replayed\n", count);
    return 0;
}

// Generated corpus of the bitmap record fuzz target: for each reader and starting state, whole
// records of every depth (also several in a row), the same records cut at every length, hostile
// headers (negative, overflowing, unknown depths, over the limit) and fixed-seed random bytes.
#include <climits>
#include <cstdint>
#include <random>

#include "replay.h"

namespace {

void put32(std::string& out, int32_t value) {
    const auto u = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(u >> (8 * i)));
}

std::string record(int32_t width, int32_t height, int32_t bitPerPixel, uint32_t seed) {
    std::string out;
    put32(out, width);
    put32(out, height);
    put32(out, bitPerPixel);
    const int64_t pixels = static_cast<int64_t>(width) * height * ((bitPerPixel + 7) / 8);
    for (int64_t i = 0; i < pixels; ++i) out.push_back(static_cast<char>(i * 7 + seed));
    return out;
}

}  // namespace

void replay_generated(const replay_sink_ft& run) {
    const int modes[] = {0, 4, 1, 5, 9, 2, 6, 10};
    std::string several;
    std::vector<std::string> streams;
    uint32_t seed = 1;
    for (int depth : {8, 9, 16, 24, 32}) {
        for (int width : {1, 3, 17}) {
            streams.push_back(record(width, 3, depth, seed++));
            several += streams.back();
        }
    }
    streams.push_back(record(0, 0, 0, 0));
    streams.push_back(record(4, 0, 24, 0));
    streams.push_back(several);
    const int32_t hostile[][3] = {{-1, 1, 8}, {1, -1, 8}, {INT_MIN, INT_MIN, 32}, {65536, 65536, 8},
                                  {INT_MAX, INT_MAX, 32}, {46341, 46341, 8}, {4, 4, 0}, {4, 4, 7},
                                  {4, 4, 17}, {4, 4, 33}, {4, 4, -8}, {1024, 1024, 8}, {0, 0, 99}};
    for (const auto& h : hostile) {
        std::string bytes;
        put32(bytes, h[0]);
        put32(bytes, h[1]);
        put32(bytes, h[2]);
        streams.push_back(bytes + std::string(32, '\x11'));
    }
    for (int mode : modes) {
        for (const std::string& s : streams) run(std::string(1, static_cast<char>(mode)) + s);
        const std::string one = record(5, 3, 24, 3);
        for (size_t cut = 0; cut < one.size(); ++cut) run(std::string(1, static_cast<char>(mode)) + one.substr(0, cut));
    }
    std::mt19937 rng(23);
    for (int i = 0; i < 600; ++i) {
        std::string input(static_cast<size_t>(rng() % 300), '\0');
        for (char& c : input) c = static_cast<char>(rng());
        run(input);
    }
}

// Generated corpus of the frame-store fuzz target: layouts and files around the edges (empty
// files, header only, partial last frames, sizes that do not fit, frame sizes of 0 and near 2^32,
// sizes not given).
#include "replay.h"

namespace {

void put32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        s += static_cast<char>(v >> (8 * i));
}

}  // namespace

void replay_generated(const replay_sink_ft& run) {
    const uint32_t headers[] = {0, 1, 7, 16, 63, 64, 1000, 0x7FFFFFFF, 0xFFFFFFFF};
    const uint32_t frames[] = {0, 1, 3, 12, 100, 4096, 0x80000000, 0xFFFFFFFF};
    const size_t lengths[] = {0, 1, 15, 16, 17, 100, 777, 5000};
    const uint8_t layouts[][6] = {
        {4, 3, 0, 0, 0, 0}, {5, 2, 2, 1, 8, 4}, {7, 7, 1, 5, 0xFF, 2}, {3, 9, 3, 6, 2, 0xF0}, {0, 4, 0x82, 3, 0, 0},
    };
    for (uint32_t header : headers)
        for (uint32_t frame : frames)
            for (size_t length : lengths)
                for (const auto& layout : layouts) {
                    std::string input;
                    put32(input, header);
                    put32(input, frame);
                    input.append(reinterpret_cast<const char*>(layout), sizeof layout);
                    for (size_t i = 0; i < length; ++i)
                        input += static_cast<char>(i * 37 + length);
                    run(input);
                }
}

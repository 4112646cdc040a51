// Generated corpus of the frame-header fuzz target: single VP8 and VP9 frame headers of every first
// byte, and VP9 superframes of one to eight frames whose index sizes fit, overrun or undercut the
// packet, with index bytes of one to four bytes a size.
#include "replay.h"

#include <cstdint>
#include <string>

namespace {

std::string superframe(int frames, int sizeBytes, int frameSize, int sizeError) {
    std::string packet;
    for (int f = 0; f < frames; ++f) packet += std::string(frameSize, static_cast<char>(0x80 | (f & 1) << 1));
    const auto marker = static_cast<char>(0xC0 | (sizeBytes - 1) << 3 | (frames - 1));
    packet += marker;
    for (int f = 0; f < frames; ++f) {
        const int stated = frameSize + (f == frames - 1 ? sizeError : 0);
        for (int b = 0; b < sizeBytes; ++b) packet += static_cast<char>(stated >> (8 * b));
    }
    packet += marker;
    return packet;
}

}  // namespace

void replay_generated(const replay_sink_ft& run) {
    for (int codec = 0; codec < 2; ++codec)
        for (int first = 0; first < 256; ++first) {
            run(std::string(1, static_cast<char>(codec)) + static_cast<char>(first));
            run(std::string(1, static_cast<char>(codec)) + static_cast<char>(first) + std::string(3, '\0'));
        }
    for (int frames = 1; frames <= 8; ++frames)
        for (int sizeBytes = 1; sizeBytes <= 4; ++sizeBytes)
            for (int sizeError : {-1, 0, 1, 1 << 20})
                run(std::string(1, '\1') + superframe(frames, sizeBytes, 3, sizeError));
}

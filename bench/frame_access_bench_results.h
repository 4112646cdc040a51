// Figures of one run, kept by file, measure and reader, and the closing table of ratios: every
// ratio is between figures of this run, so that a busy machine shows less in it than in the times.
#pragma once

#include <string>
#include <vector>

namespace frame_access {

// Measure names shared by the measures and the table.
namespace measure {
constexpr const char* kDecodeOnly = "ffmpeg_decode";  // seconds of `ffmpeg -f null` (reader "ffmpeg")
constexpr const char* kColdOpen = "open_cold";        // seconds until frame 0 and a complete index
constexpr const char* kWarmOpen = "open_warm";        // the same with the index file of a cold open
constexpr const char* kDeepFirst = "deep_first";      // seconds from a cold open to a frame in the last tenth
constexpr const char* kDeepFirstWrong = "deep_first_wrong";  // 1 when that frame was not the one asked for
constexpr const char* kSequential = "sequential";     // seconds for every frame in order
constexpr const char* kSequentialPeak = "sequential_peak";    // MiB of the sequential measure's process
constexpr const char* kSequentialWrong = "sequential_wrong";  // frames its check pass found wrong
constexpr const char* kRandomMedian = "random_median";  // milliseconds per random request
constexpr const char* kRandomP95 = "random_p95";
constexpr const char* kRandomPeak = "random_peak";
constexpr const char* kRandomWrong = "random_wrong";
}  // namespace measure

// Used by the benchmark thread only.
void record(const std::string& file, const std::string& measure, const std::string& reader, double value);

struct summary_file_st {
    std::string label;
    bool goals;  // the goals of ours are judged on this file
};

// Prints, for each file in order, every figure recorded and its ratio to the reference the goals
// name (the decode-only time, the reader's own cold open, or the faster peer), then whether ours
// meets each goal on the files they are judged on.
void print_summary(const std::vector<summary_file_st>& files, double baselineMiB);

}  // namespace frame_access

/*
 * Keeps the figures of a run in memory and prints them as one table per file. The benchmarks call
 * record as they finish, and print_summary, called after them, looks the figures up again by file,
 * measure and reader. Each row of kRows names a measure and the reference it is divided by; shown
 * gives the plain figure and ratio the quotient. A figure that was not recorded stays an empty
 * optional all the way to the printed cell, where it becomes a dash.
 */
#include "frame_access_bench_results.h"

#include "frame_access_bench_readers.h"

#include <cstdio>
#include <map>
#include <optional>
#include <tuple>

namespace frame_access {
namespace {

using figure_key = std::tuple<std::string, std::string, std::string>;  // file, measure, reader

// The map is built on first use, so recording does not depend on the initialisation order of
// globals.
std::map<figure_key, double>& figures() {
    static std::map<figure_key, double> all;
    return all;
}

std::optional<double> figure(const std::string& file, const std::string& measure, const std::string& reader) {
    const auto it = figures().find({file, measure, reader});
    if (it == figures().end()) return std::nullopt;
    return it->second;
}

// What a row's figure is divided by.
enum class reference_et { none, decode_only, own_cold_open, faster_peer, ffms2 };

// One table line: the key its figures were recorded under, the text printed, and how to judge it.
struct row_st {
    const char* measure;
    const char* label;
    reference_et reference;
    double goal;                 // the most that ours may reach (0: no goal)
    bool aboveBaseline = false;  // peak memory: shown above what the process alone holds
};

// Printed in this order. A goal is an upper limit on the ratio, not on the figure: 0.2 for the
// warm open means that after a cold open of 10 s it may take at most 2 s. Rows with goal 0 are
// shown without a verdict.
constexpr row_st kRows[] = {
    {measure::kColdOpen, "cold open, index complete (s)", reference_et::decode_only, 0.2},
    {measure::kDeepFirst, "cold open, a frame in last tenth (s)", reference_et::ffms2, 1.0},
    {measure::kWarmOpen, "warm open from index file (s)", reference_et::own_cold_open, 0.2},
    {measure::kSequential, "sequential, every frame (s)", reference_et::faster_peer, 1.0},
    {measure::kRandomMedian, "random, median (ms)", reference_et::faster_peer, 1.0},
    {measure::kRandomP95, "random, 95th percentile (ms)", reference_et::faster_peer, 1.0},
    {measure::kSequentialPeak, "added peak memory, sequential (MiB)", reference_et::faster_peer, 0, true},
    {measure::kRandomPeak, "added peak memory, random (MiB)", reference_et::faster_peer, 0, true},
    {measure::kSequentialWrong, "wrong frames, sequential", reference_et::none, 0},
    {measure::kRandomWrong, "wrong frames, random", reference_et::none, 0},
    {measure::kDeepFirstWrong, "wrong frames, deep first", reference_et::none, 0},
};

const char* reference_label(reference_et r) {
    switch (r) {
        case reference_et::decode_only: return "x ffmpeg -f null";
        case reference_et::own_cold_open: return "x own cold open";
        case reference_et::faster_peer: return "x faster peer";
        case reference_et::ffms2: return "x FFMS2";
        case reference_et::none: break;
    }
    return "";
}

// The figure a row shows for `reader`.
std::optional<double> shown(const std::string& file, const row_st& row, const std::string& reader, double baselineMiB) {
    const std::optional<double> v = figure(file, row.measure, reader);
    // With a baseline of 30 MiB, a recorded peak of 180 MiB is shown as 150.
    if (v && row.aboveBaseline) return *v - baselineMiB;
    return v;
}

// Divides a reader's figure by the row's reference, both with the baseline taken off where the row
// asks for it: peaks of 180 and 130 MiB over a baseline of 30 give 150 / 100 = 1.5.
std::optional<double> ratio(const std::string& file, const row_st& row, const std::string& reader, double baselineMiB) {
    std::optional<double> ref;
    switch (row.reference) {
        case reference_et::decode_only: ref = figure(file, measure::kDecodeOnly, "ffmpeg"); break;
        // Taken from the same reader, so each one's warm open is compared with its own cold open.
        case reference_et::own_cold_open: ref = figure(file, measure::kColdOpen, reader); break;
        case reference_et::ffms2: ref = shown(file, row, "ffms2", baselineMiB); break;
        case reference_et::faster_peer:
            for (const reader_kind_st& k : reader_kinds()) {
                const std::optional<double> v = shown(file, row, k.name, baselineMiB);
                // Picks the smallest figure among the peers that have one, so a peer that failed
                // does not block the ratio. With peers at 8 s and 10 s the reference is 8, and
                // ours at 6 s gets 0.75.
                if (k.peer && v && (!ref || *v < *ref)) ref = v;
            }
            break;
        case reference_et::none: break;
    }
    const std::optional<double> v = shown(file, row, reader, baselineMiB);
    // A reference of zero or less, possible once the baseline is subtracted, has no meaningful
    // ratio and would break the division.
    if (!v || !ref || *ref <= 0) return std::nullopt;
    return *v / *ref;
}

// `format` must take exactly one double. The dash is 9 wide, like the table's number cells, to
// keep the columns aligned.
void print_cell(std::optional<double> v, const char* format) {
    if (v) std::printf(format, *v);
    else std::printf("%9s", "-");
}

}  // namespace

// Recording the same key again replaces the earlier value.
void record(const std::string& file, const std::string& measure, const std::string& reader, double value) {
    figures()[{file, measure, reader}] = value;
}

void print_summary(const std::vector<summary_file_st>& files, double baselineMiB) {
    std::printf("\nFrame access, ratios within this run. Decoding threads: FFmpeg's automatic count for ours "
                "and ffmpeg, %d for FFMS2, OpenCV's own choice. The process alone peaks at %.1f MiB.\n",
                decode_threads(), baselineMiB);
    for (const auto& [file, goals] : files) {
        // Doubles as the test for the whole file: without a decode-only figure its table is left
        // out, even if reader figures exist.
        if (!figure(file, measure::kDecodeOnly, "ffmpeg")) continue;  // not measured in this run
        std::printf("\n%s: ffmpeg -f null decodes it in ", file.c_str());
        print_cell(figure(file, measure::kDecodeOnly, "ffmpeg"), "%.3f s");
        std::printf("\n%-36s", "");
        for (const reader_kind_st& k : reader_kinds()) std::printf("%9s", k.name);
        std::printf("  |");
        for (const reader_kind_st& k : reader_kinds()) std::printf("%9s", k.name);
        std::printf("\n");
        // Figures stand left of the bar and ratios right of it, both in reader_kinds() order to
        // match the heading.
        for (const row_st& row : kRows) {
            std::printf("%-36s", row.label);
            for (const reader_kind_st& k : reader_kinds()) print_cell(shown(file, row, k.name, baselineMiB), "%9.3f");
            std::printf("  |");
            for (const reader_kind_st& k : reader_kinds()) print_cell(ratio(file, row, k.name, baselineMiB), "%9.3f");
            std::printf("  %s\n", reference_label(row.reference));
        }
        // Only the goals line is skipped; the table above is printed for every measured file.
        if (!goals) continue;
        std::printf("goals of ours:");
        for (const row_st& row : kRows) {
            if (row.goal <= 0) continue;
            // An empty ratio means that ours or its reference lacks a usable figure, which is
            // reported as not measured instead of missed.
            const std::optional<double> r = ratio(file, row, "ours", baselineMiB);
            if (r) std::printf("  %s %.3f (<= %.1f %s)", row.measure, *r, row.goal, *r <= row.goal ? "met" : "MISSED");
            else std::printf("  %s not measured", row.measure);
        }
        std::printf("\n");
    }
}

}  // namespace frame_access

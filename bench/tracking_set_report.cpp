/*
 * Keeps each result as a line when it is added and does the sums only on output. print() writes a
 * table for each tracker method, then the tool's table, then the goals, which compare lines of
 * different methods on the same target. Lines with an error show up in the tables and the CSV but
 * stay out of the totals and of the comparisons. Results must be added before print() or
 * write_csv() is called; neither changes the report, so their order is free.
 */
#include "tracking_set_report.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <set>

namespace tracking_set {
namespace {

// unique_ptr calls its deleter only for a non-null pointer, so a failed fopen() never reaches
// fclose().
struct FileClose {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// Time relative to KCF: 3 ms against 2 ms gives "1.50". The test catches the -1 for no KCF time
// and also keeps 0 from being a divisor. write_csv() looks for the exact text "-", so the two must
// change together.
std::string ratio_text(double ms, double kcfMs) {
    if (kcfMs <= 0) return "-";
    char b[32];
    std::snprintf(b, sizeof b, "%.2f", ms / kcfMs);
    return b;
}

// A message as one CSV field: quoted, its own quotes doubled.
std::string csv_field(const std::string& text) {
    std::string out = "\"";
    for (char c : text) out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

}  // namespace

void Report::add_tracker(const std::string& method, const std::string& what, const std::string& target,
                         const TrackerScore& score, double kcfMsPerFrame) {
    m_trackers.push_back({method, what, target, score, kcfMsPerFrame});
}

void Report::add_tool(const std::string& target, const ToolScore& score) { m_tool.push_back({target, score}); }

// Prints the heading at the method's first line, so a method without lines prints nothing.
void Report::print_tracker(std::FILE* out, const std::string& method) const {
    // The heading passes text for all columns; the widths here must match those of the number
    // formats below or the columns shift.
    const char* row = "%-24s %6s %8s %8s %9s %6s %6s\n";
    bool first = true;
    // "all" weighs every frame alike; its time ratio is total time over KCF's total time.
    int frames = 0;
    double successes = 0, iouSum = 0, ms = 0, kcfMs = 0;
    bool allKcf = true;
    for (const auto& l : m_trackers) {
        if (l.method != method) continue;
        if (first) {
            std::fprintf(out, "\n== %s: %s\n", method.c_str(), l.what.c_str());
            std::fprintf(out, row, "target", "frames", "success", "mean IoU", "ms/frame", "xKCF", "lost");
            first = false;
        }
        const TrackerScore& s = l.score;
        if (!s.error.empty()) {
            std::fprintf(out, "%-24s failed: %s\n", l.target.c_str(), s.error.c_str());
            continue;
        }
        std::fprintf(out, "%-24s %6d %8.3f %8.3f %9.3f %6s %6d\n", l.target.c_str(), s.frames, s.success, s.meanIou,
                     s.msPerFrame, ratio_text(s.msPerFrame, l.kcfMs).c_str(), s.reportedLost);
        frames += s.frames;
        // Turns the share back into a count of frames: 0.5 on 100 frames and 1.0 on 300 give 350 /
        // 400 = 0.875 in the total, not the plain mean of 0.75.
        successes += s.success * s.frames;
        iouSum += s.meanIou * s.frames;
        ms += s.msPerFrame * s.frames;
        kcfMs += l.kcfMs * s.frames;
        // One target without a KCF time is enough to drop the total's ratio, since its -1 would
        // spoil the sum in kcfMs.
        allKcf = allKcf && l.kcfMs > 0;
    }
    // Failed targets add no frames, so a method that failed everywhere gets no total and nothing
    // is divided by 0.
    if (frames > 0) {
        std::fprintf(out, "%-24s %6d %8.3f %8.3f %9.3f %6s\n", "all", frames, successes / frames, iouSum / frames,
                     ms / frames, allKcf ? ratio_text(ms, kcfMs).c_str() : "-");
    }
}

void Report::print_tool(std::FILE* out) const {
    if (m_tool.empty()) return;
    std::fprintf(out, "\n== tool: qx-redact end to end (cover = cover_* columns when present, else x,y,w,h)\n");
    const char* row = "%-24s %6s %8s %8s %9s %8s %6s %9s %6s %7s %4s %7s\n";
    std::fprintf(out, row, "target", "frames", "coverage", "cov>=.95", "cover/box", "success", "leaks", "uncertain",
                 "lost", "missing", "exit", "seconds");
    int frames = 0, leaks = 0, uncertain = 0, lost = 0, missing = 0;
    double coverage = 0, covered = 0, ratio = 0, successes = 0;
    for (const auto& l : m_tool) {
        const ToolScore& s = l.score;
        if (!s.error.empty()) {
            std::fprintf(out, "%-24s failed: %s\n", l.target.c_str(), s.error.c_str());
            continue;
        }
        std::fprintf(out, "%-24s %6d %8.3f %8.3f %9.2f %8.3f %6d %9d %6d %7d %4d %7.1f\n", l.target.c_str(), s.frames,
                     s.meanCoverage, s.covered95, s.coverRatio, s.success, s.silentLeaks, s.uncertain, s.lost,
                     s.missing, s.exitCode, s.seconds);
        // Means are weighted by frames as in print_tracker(), while the counts are simply added
        // up. Exit code and seconds belong to a single run and get no total.
        frames += s.frames;
        coverage += s.meanCoverage * s.frames;
        covered += s.covered95 * s.frames;
        ratio += s.coverRatio * s.frames;
        successes += s.success * s.frames;
        leaks += s.silentLeaks;
        uncertain += s.uncertain;
        lost += s.lost;
        missing += s.missing;
    }
    if (frames > 0) {
        std::fprintf(out, "%-24s %6d %8.3f %8.3f %9.2f %8.3f %6d %9d %6d %7d\n", "all", frames, coverage / frames,
                     covered / frames, ratio / frames, successes / frames, leaks, uncertain, lost, missing);
    }
}

// Passes over failed runs, so null means there is no score to compare with. The pointer leads into
// m_trackers and is good only until the next add_tracker().
const Report::TrackerLine* Report::find_tracker(const std::string& method, const std::string& target) const {
    for (const auto& l : m_trackers) {
        if (l.method == method && l.target == target && l.score.error.empty()) return &l;
    }
    return nullptr;
}

// The goals on real footage: a tracker of ours succeeds at least as often as CSRT on every target,
// at no more than KCF's time per frame; the tool covers at least 0.95 of the true box on at least
// 0.95 of every target's frames and never leaks silently.
void Report::print_goals(std::FILE* out) const {
    // The verdicts are collected first so that the heading is printed only when there is at least
    // one.
    std::string lines;
    // Each miss brings its own leading space, so the text reads "missed on a (0.700 < 0.800) b
    // (...)"; an empty list means the goal is met.
    const auto verdict = [&](const std::string& what, const std::string& misses) {
        lines += "  " + what + ": " + (misses.empty() ? "met" : "missed on" + misses) + "\n";
    };
    // Keeps a goal measured against CSRT or KCF out of the list when that method has no line in
    // this run.
    const auto ran = [&](const char* method) {
        return std::any_of(m_trackers.begin(), m_trackers.end(), [&](const auto& l) { return l.method == method; });
    };
    // CSRT and KCF are the yardsticks and are not judged themselves. The set names each other
    // method once, in alphabetical order.
    std::set<std::string> methods;
    for (const auto& l : m_trackers) {
        if (l.method != "csrt" && l.method != "kcf") methods.insert(l.method);
    }
    char b[160];
    for (const auto& m : methods) {
        std::string below, slower;
        for (const auto& l : m_trackers) {
            if (l.method != m || !l.score.error.empty()) continue;
            // A tie is no miss: 0.800 against CSRT's 0.800 passes. The figures compared are
            // unrounded, so a miss can show two equal numbers.
            if (const TrackerLine* csrt = find_tracker("csrt", l.target); csrt && l.score.success < csrt->score.success) {
                std::snprintf(b, sizeof b, " %s (%.3f < %.3f)", l.target.c_str(), l.score.success, csrt->score.success);
                below += b;
            }
            // The first test keeps the -1 for no KCF time from making the tracker look slower.
            // With 2.4 ms against 2.0 ms the text is "x1.20".
            if (l.kcfMs > 0 && l.score.msPerFrame > l.kcfMs) {
                std::snprintf(b, sizeof b, " %s (x%.2f)", l.target.c_str(), l.score.msPerFrame / l.kcfMs);
                slower += b;
            }
        }
        if (ran("csrt")) verdict(m + " success >= CSRT's on every target", below);
        if (ran("kcf")) verdict(m + " time per frame <= KCF's", slower);
    }
    if (!m_tool.empty()) {
        std::string missed, leaking;
        for (const auto& l : m_tool) {
            if (!l.score.error.empty()) continue;
            // This 0.95 is a share of frames. The share of the box, kCoveredShare, was already
            // applied when covered95 was counted.
            if (l.score.covered95 < 0.95) {
                std::snprintf(b, sizeof b, " %s (%.3f)", l.target.c_str(), l.score.covered95);
                missed += b;
            }
            if (l.score.silentLeaks > 0) {
                std::snprintf(b, sizeof b, " %s (%d)", l.target.c_str(), l.score.silentLeaks);
                leaking += b;
            }
        }
        verdict("tool covers >= 0.95 of the box on >= 0.95 of the frames", missed);
        verdict("tool has no silent leak", leaking);
    }
    if (!lines.empty()) std::fprintf(out, "\n== goals\n%s", lines.c_str());
}

void Report::print(std::FILE* out) const {
    std::set<std::string> done;
    for (const auto& l : m_trackers) {
        // insert() reports true only for a name not seen before, so each method is printed once,
        // in the order in which its first line was added.
        if (done.insert(l.method).second) print_tracker(out, l.method);
    }
    print_tool(out);
    print_goals(out);
}

bool Report::write_csv(const std::string& path, std::string* error) const {
    // The "e" in the mode is a glibc extension that sets close-on-exec, so a program started while
    // the file is open does not inherit it.
    std::unique_ptr<std::FILE, FileClose> f(std::fopen(path.c_str(), "we"));
    if (!f) {
        *error = path + ": cannot write the results: " + std::strerror(errno);
        return false;
    }
    // Both kinds of row fill the same sixteen columns: a tracker leaves the tool's seven empty,
    // the tool leaves the trackers' four. A new column needs a change here and in both formats
    // below.
    std::fprintf(f.get(),
                 "method,target,frames,success,mean_iou,ms_per_frame,time_vs_kcf,reported_lost,coverage,covered_95,"
                 "silent_leaks,uncertain,lost,missing,exit_code,error\n");
    for (const auto& l : m_trackers) {
        const TrackerScore& s = l.score;
        // The "-" is meant for the printed table; in the CSV an unknown ratio becomes an empty
        // field.
        const std::string ratio = ratio_text(s.msPerFrame, l.kcfMs);
        std::fprintf(f.get(), "%s,%s,%d,%.4f,%.4f,%.4f,%s,%d,,,,,,,,%s\n", l.method.c_str(), l.target.c_str(),
                     s.frames, s.success, s.meanIou, s.msPerFrame, ratio == "-" ? "" : ratio.c_str(), s.reportedLost,
                     csv_field(s.error).c_str());
    }
    for (const auto& l : m_tool) {
        const ToolScore& s = l.score;
        std::fprintf(f.get(), "tool,%s,%d,%.4f,,,,,%.4f,%.4f,%d,%d,%d,%d,%d,%s\n", l.target.c_str(), s.frames,
                     s.success, s.meanCoverage, s.covered95, s.silentLeaks, s.uncertain, s.lost, s.missing,
                     s.exitCode, csv_field(s.error).c_str());
    }
    // Output is buffered, so a full disk may show only at the flush. ferror() also catches a write
    // that failed earlier, and only then is success reported.
    if (std::fflush(f.get()) != 0 || std::ferror(f.get())) {
        *error = path + ": writing the results failed: " + std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace tracking_set

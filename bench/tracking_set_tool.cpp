/*
 * Runs the tool as a child process on one clip and scores the tracks file it leaves behind.
 * run_tool() removes any old tracks file, starts the program with the list from tool_arguments(),
 * waits for it, and hands the rows, keyed by clip frame, to score_rows(). The exit code is
 * recorded but does not decide success: the error is set when the log cannot be opened, the tool
 * does not start or its tracks cannot be read.
 */
#include "tracking_set_tool.h"

#include <qx/support/process.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>

#include "tracking_set_measures.h"
#include "tracking_set_tracks_csv.h"

namespace tracking_set {
namespace {

// Given to the tool with each anchor and used again to pick its rows from the tracks file. A plain
// --target carries no id, yet its rows are looked up under this one too.
constexpr int kTargetId = 1;

std::string box_text(const cv::Rect& r) {
    return std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.width) + "," +
           std::to_string(r.height);
}

// Results by which the tool admits that the target may not be covered.
bool admits_doubt(const std::string& result) { return result == "uncertain" || result == "lost"; }

struct FileClose {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// Needs at least one true box, since the means divide by the number of frames, and true boxes with
// an area, since the cover's size is divided by it.
void score_rows(const Target& target, const std::map<int, TrackRow>& rows, ToolScore* s) {
    double coverageSum = 0;
    double ratioSum = 0;
    int covered = 0;
    int successes = 0;
    for (int n = 0; n < static_cast<int>(target.boxes.size()); ++n) {
        const cv::Rect& truth = target.boxes[n];
        const auto row = rows.find(n);
        s->frames += 1;
        // The frame is counted but adds nothing to the sums, so it lowers the means: nine fully
        // covered frames and one without a row give a coverage of 0.9.
        if (row == rows.end()) {
            FrameScore f;
            f.frame = n;
            f.result = "missing";
            s->perFrame.push_back(f);
            s->missing += 1;
            s->silentLeaks += 1;
            continue;
        }
        const double share = covered_share(truth, row->second.cover);
        FrameScore f;
        f.frame = n;
        f.hasBox = true;
        f.box = row->second.box;
        f.iou = iou(row->second.box, truth);
        f.hasCover = true;
        f.cover = row->second.cover;
        f.coverage = share;
        f.result = row->second.result;
        f.confidence = row->second.confidence;
        s->perFrame.push_back(f);
        coverageSum += share;
        // Can go above 1: a 20x20 cover over a 10x10 box adds 4. This shows when good coverage is
        // bought with an oversized cover.
        ratioSum += static_cast<double>(row->second.cover.area()) / truth.area();
        covered += share >= kCoveredShare ? 1 : 0;
        successes += f.iou >= kSuccessIou ? 1 : 0;
        s->uncertain += row->second.result == "uncertain" ? 1 : 0;
        s->lost += row->second.result == "lost" ? 1 : 0;
        // A share of 0.4 is a silent leak unless the result is "uncertain" or "lost"; a share of
        // exactly 0.5 is not one.
        s->silentLeaks += share < kLeakShare && !admits_doubt(row->second.result) ? 1 : 0;
    }
    s->meanCoverage = coverageSum / s->frames;
    s->covered95 = static_cast<double>(covered) / s->frames;
    s->coverRatio = ratioSum / s->frames;
    s->success = static_cast<double>(successes) / s->frames;
}

std::vector<std::string> tool_arguments(const ToolOptions& options, const Target& target, const std::string& clip,
                                        const std::string& output, const std::string& tracks) {
    std::vector<std::string> args = {clip, "-o", output, "--tracks", tracks, "--force", "--quiet"};
    // Without anchors the tool gets the first true box only. With them, each one carries the id
    // and its frame: an interval of 50 over 120 boxes gives frames 0, 50 and 100.
    if (options.anchorEvery <= 0) {
        args.insert(args.end(), {"--target", box_text(target.boxes[0])});
    } else {
        for (size_t n = 0; n < target.boxes.size(); n += options.anchorEvery) {
            args.insert(args.end(), {"--target", std::to_string(kTargetId) + ":" + box_text(target.boxes[n]) + "@" +
                                                     std::to_string(n)});
        }
    }
    args.insert(args.end(), options.extraArgs.begin(), options.extraArgs.end());
    return args;
}

}  // namespace

ToolScore run_tool(const ToolOptions& options, const Target& target, const std::string& clip,
                   const std::string& workDir) {
    namespace fs = std::filesystem;
    ToolScore s;
    const fs::path folder = fs::path(workDir) / "tool";
    std::error_code ec;
    fs::create_directories(folder, ec);
    const std::string output = (folder / (target.name + ".mp4")).string();
    const std::string tracks = (folder / (target.name + ".tracks.csv")).string();
    const std::string log = (folder / (target.name + ".log")).string();
    fs::remove(tracks, ec);  // never score a tracks file of an earlier run
    std::unique_ptr<std::FILE, FileClose> logFile(std::fopen(log.c_str(), "we"));
    if (!logFile) {
        s.error = log + ": cannot write the tool's messages";
        return s;
    }
    qx::support::child_options_st io;
    io.stdoutFd = fileno(logFile.get());
    // Both streams share one descriptor, so the tool's messages and errors end up in the same log.
    // logFile must stay open until the child has been started.
    io.stderrFd = io.stdoutFd;
    std::vector<std::string> argv = {options.program};
    const auto args = tool_arguments(options, target, clip, output, tracks);
    argv.insert(argv.end(), args.begin(), args.end());
    for (const auto& a : argv) std::fprintf(logFile.get(), "%s ", a.c_str());
    std::fprintf(logFile.get(), "\n");
    // The child writes to the descriptor directly, past this buffer; without the flush the command
    // line could land after the tool's own messages.
    std::fflush(logFile.get());
    qx::support::child_process_ct tool;
    const auto t0 = std::chrono::steady_clock::now();
    const int started = tool.start(options.program, argv, io);
    if (started != 0) {
        s.error = options.program + ": cannot start the tool (errno " + std::to_string(started) + ")";
        return s;
    }
    tool.wait(-1);
    // Taken after the wait, so the time includes starting the process and loading whatever it
    // needs, not just tracking.
    s.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    s.exitCode = tool.exitCode();
    std::map<int, TrackRow> rows;
    std::string why;
    // A tool that ended with an error but left readable tracks is still scored, with its exit code
    // shown in the table.
    if (!read_tracks(tracks, kTargetId, &rows, &why)) {
        s.error = why + " (exit " + std::to_string(s.exitCode) + ", messages in " + log + ")";
        return s;
    }
    score_rows(target, rows, &s);
    return s;
}

}  // namespace tracking_set

// qx-redact --batch on generated clips: the rows run one after another and as jobs of GNU
// Parallel, each written as a single run would write it; the checks before any work; the exit
// code of the whole.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fcntl.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "redact/child_process.h"
#include "redact_run_support.h"

extern char** environ;

namespace qx_redact_test {
namespace {

namespace fs = std::filesystem;
using qx_redact::sample_target_rect;

constexpr double kMaxCoveredPsnr = 24.0;  // a mosaic over the target is far from its pixels
constexpr double kMinKeptPsnr = 30.0;     // the frame away from the target stays the source's
constexpr int kKeptDistance = 24;         // beyond the cover's margin and the box's trailing

std::string read_all(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct Ran {
    int status = -1;  // exit code, or 128 + the signal that ended it
    std::string out;
    std::string err;
};

// Runs `argv` (argv[0] looked up on PATH) with its standard output and error in files.
Ran run(const std::vector<std::string>& argv) {
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, "run.out", O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&files, 2, "run.err", O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    const int started = posix_spawnp(&pid, args[0], &files, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    Ran ran;
    if (started != 0) return ran;
    int status = 0;
    ::waitpid(pid, &status, 0);
    ran.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    ran.out = read_all("run.out");
    ran.err = read_all("run.err");
    return ran;
}

Ran redact(std::vector<std::string> args) {
    args.insert(args.begin(), QX_REDACT_PROGRAM);
    return run(args);
}

std::string rect_text(const Rect& r) {
    return std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.w) + "," + std::to_string(r.h);
}

// Three clips of other sizes, lengths and rates, so that a row given another row's file shows.
std::vector<SampleClipSpec> three_specs() {
    SampleClipSpec a;  // 320x240, 100 frames at 25 fps, with audio
    SampleClipSpec b;
    b.width = 192;
    b.height = 144;
    b.frames = 50;
    b.target_width = 32;
    b.target_height = 28;
    b.audio = false;
    SampleClipSpec c;
    c.width = 256;
    c.height = 192;
    c.frames = 75;
    c.rate = {30, 1};
    return {a, b, c};
}

// A manifest in `folder` for the three clips, each row in another of the forms a user may write:
// a relative path (a link beside the manifest, its name holding a comma), an ID and frame, a
// trailing separator. The outputs go to `folder`/out/N.mp4 (N from 1).
void write_three_row_manifest(const std::string& folder, const std::vector<SampleClipSpec>& specs) {
    fs::create_directories(folder + "/out");
    fs::create_symlink(cached_sample(specs[0]), folder + "/clip, one.mp4");
    std::ofstream m(folder + "/m.csv");
    m << "input,output,targets\n"
      << "\"clip, one.mp4\",out/1.mp4,\"" << rect_text(sample_target_rect(specs[0], 0)) << "\"\n"
      << cached_sample(specs[1]) << ",out/2.mp4,\"1:" << rect_text(sample_target_rect(specs[1], 0)) << "@0\"\n"
      << cached_sample(specs[2]) << ",out/3.mp4,\"" << rect_text(sample_target_rect(specs[2], 0)) << ";\"\n";
}

// `path` has the frames of `spec`, the target covered on each and the rest kept.
void expect_redacted(const std::string& path, const SampleClipSpec& spec) {
    SCOPED_TRACE(path);
    const ProbeResult out = probe(path);
    EXPECT_EQ(out.frames, spec.frames);
    EXPECT_EQ(out.width, spec.width);
    EXPECT_EQ(out.has_audio, spec.audio);
    const auto source = decode_frames(cached_sample(spec), spec.width, spec.height);
    const auto result = decode_frames(path, spec.width, spec.height);
    ASSERT_EQ(result.size(), source.size());
    const size_t pixels = static_cast<size_t>(spec.width) * spec.height;
    for (int n = 0; n < spec.frames; ++n) {
        const Rect truth = sample_target_rect(spec, n);
        std::vector<bool> inside(pixels, false), away(pixels, true);
        const Rect near = qx_redact::intersect(qx_redact::expand(truth, kKeptDistance),
                                               {0, 0, spec.width, spec.height});
        for (int y = near.y; y < near.bottom(); ++y)
            for (int x = near.x; x < near.right(); ++x) {
                const size_t i = static_cast<size_t>(y) * spec.width + x;
                away[i] = false;
                inside[i] = contains(truth, Rect{x, y, 1, 1});
            }
        EXPECT_LE(psnr(result[n], source[n], inside), kMaxCoveredPsnr) << "frame " << n << ": the target shows";
        EXPECT_GE(psnr(result[n], source[n], away), kMinKeptPsnr) << "frame " << n << " was changed away from it";
    }
}

std::vector<std::string> files_in(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(RedactBatch, RunsEveryRowAsASingleRunWould) {
    const std::vector<SampleClipSpec> specs = three_specs();
    write_three_row_manifest("jobs", specs);
    const Ran check = redact({"--batch", "jobs/m.csv", "--check"});
    EXPECT_EQ(check.status, 0) << check.err;
    EXPECT_EQ(check.out, "3\n");

    const Ran batch = redact({"--batch", "jobs/m.csv", "--preset", "ultrafast", "--block", "8"});
    ASSERT_EQ(batch.status, 0) << batch.err;
    EXPECT_NE(batch.err.find("row 2 of 3 (jobs/m.csv:3): done"), std::string::npos) << batch.err;
    EXPECT_NE(batch.err.find("batch jobs/m.csv: 3 rows"), std::string::npos) << batch.err;
    EXPECT_NE(batch.err.find("3 done, 0 unsure, 0 failed"), std::string::npos) << batch.err;
    EXPECT_EQ(files_in("jobs/out"), (std::vector<std::string>{"1.mp4", "2.mp4", "3.mp4"}));
    for (size_t i = 0; i < specs.size(); ++i) expect_redacted("jobs/out/" + std::to_string(i + 1) + ".mp4", specs[i]);

    // The first row again as a single run: the same pictures.
    ASSERT_EQ(redact({cached_sample(specs[0]), "-o", "single.mp4", "--target",
                      rect_text(sample_target_rect(specs[0], 0)), "--preset", "ultrafast", "--block", "8", "--quiet"})
                  .status,
              0);
    const auto single = decode_frames("single.mp4", specs[0].width, specs[0].height);
    const auto row = decode_frames("jobs/out/1.mp4", specs[0].width, specs[0].height);
    ASSERT_EQ(single.size(), row.size());
    for (size_t n = 0; n < row.size(); ++n) EXPECT_EQ(row[n].pixels, single[n].pixels) << "frame " << n;
}

// GNU Parallel (not the program of the same name in moreutils), when installed.
bool have_gnu_parallel() {
    const Ran version = run({"parallel", "--version"});
    return version.status == 0 && version.out.rfind("GNU parallel", 0) == 0;
}

TEST(RedactBatch, RowsRunAsJobsOfGnuParallel) {
    if (!have_gnu_parallel()) GTEST_SKIP() << "GNU parallel is not installed";
    const std::vector<SampleClipSpec> specs = three_specs();
    write_three_row_manifest("par", specs);
    const Ran jobs = run({"parallel", "--will-cite", "--jobs", "3", "--halt", "never", QX_REDACT_PROGRAM, "--batch",
                          "par/m.csv", "--row", "{}", "--preset", "ultrafast", "--quiet", ":::", "1", "2", "3"});
    ASSERT_EQ(jobs.status, 0) << jobs.err;  // GNU Parallel's status: the number of jobs that failed
    EXPECT_EQ(files_in("par/out"), (std::vector<std::string>{"1.mp4", "2.mp4", "3.mp4"}));
    for (size_t i = 0; i < specs.size(); ++i) expect_redacted("par/out/" + std::to_string(i + 1) + ".mp4", specs[i]);
}

TEST(RedactBatch, RowsAreCheckedBeforeAnyWork) {
    const SampleClipSpec spec;
    const std::string clip = cached_sample(spec);
    const std::string good = clip + ",out/1.mp4,\"" + rect_text(sample_target_rect(spec, 0)) + "\"\n";
    fs::create_directories("out");
    std::ofstream("taken.mp4") << "keep me";
    const struct {
        const char* name;
        std::string second_row;  // after the header and `good`, on line 3
        std::vector<std::string> args;
        int code;
        std::string message;
    } cases[] = {
        {"missing input", "none.mp4,out/2.mp4,\"1,1,8,8\"\n", {}, 3, "m.csv:3: none.mp4: cannot read INPUT"},
        {"output is another row's input",
         clip + "," + clip + ",\"1,1,8,8\"\n",
         {},
         4,
         "m.csv:3: output " + clip + " is the input of line 2"},
        {"two rows, one output", clip + ",./out/../out/1.mp4,\"1,1,8,8\"\n", {}, 2, "is also the output of line 2"},
        {"bad target", clip + ",out/2.mp4,\"1,2,3\"\n", {}, 2, "m.csv:3: target '1,2,3': expected four numbers"},
        {"targets not quoted", clip + ",out/2.mp4,1,1,8,8\n", {}, 2, "m.csv:3: 6 fields where the header has 3"},
        {"output folder missing", clip + ",none/2.mp4,\"1,1,8,8\"\n", {}, 4, "m.csv:3: none/2.mp4: its folder none"},
        {"output exists", clip + ",taken.mp4,\"1,1,8,8\"\n", {}, 4, "m.csv:3: taken.mp4: exists (use --force"},
        {"quote never closed", clip + ",out/2.mp4,\"1,1,8,8\n", {}, 2, "m.csv:3: a quoted field is never closed"},
        {"row past the end", clip + ",out/2.mp4,\"1,1,8,8\"\n", {"--row", "3"}, 2, "m.csv has 2 rows"},
        {"a per-row option", clip + ",out/2.mp4,\"1,1,8,8\"\n", {"--tracks", "t.csv"}, 2, "--tracks does not go"},
    };
    for (const auto& c : cases) {
        std::ofstream("m.csv") << "input,output,targets\n" << good << c.second_row;
        std::vector<std::string> args = {"--batch", "m.csv", "--preset", "ultrafast"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Ran ran = redact(args);
        EXPECT_EQ(ran.status, c.code) << c.name << ": " << ran.err;
        EXPECT_NE(ran.err.find(c.message), std::string::npos) << c.name << ": " << ran.err;
        EXPECT_TRUE(files_in("out").empty()) << c.name << ": a row was run";
    }
    EXPECT_EQ(read_all("taken.mp4"), "keep me");
}

TEST(RedactBatch, TheExitCodeSaysWhetherAllSomeOrNoRowsWereWritten) {
    const SampleClipSpec spec;
    SampleClipSpec hidden;  // the target passes out of sight: a run with one anchor is unsure
    hidden.audio = false;
    hidden.hidden_first = 40;
    hidden.hidden_last = 52;
    const std::string fits = "\"" + rect_text(sample_target_rect(spec, 0)) + "\"";
    const std::string outside = "\"300,200,50,50\"";  // beyond the 320x240 frame: fails in its run
    const std::string clip = cached_sample(spec) + ",";
    const struct {
        const char* name;
        std::vector<std::string> rows;  // input,output,targets
        int code;
        std::vector<std::string> written;
    } cases[] = {
        {"one row fails", {clip + "1.mp4," + fits, clip + "2.mp4," + outside}, 7, {"1.mp4"}},
        {"every row fails", {clip + "1.mp4," + outside, clip + "2.mp4," + outside}, 8, {}},
        {"one row unsure",
         {clip + "1.mp4," + fits,
          cached_sample(hidden) + ",2.mp4,\"" + rect_text(sample_target_rect(hidden, 0)) + "\""},
         6,
         {"1.mp4", "2.mp4"}},
    };
    for (const auto& c : cases) {
        const std::string folder = std::string("case-") + std::to_string(&c - cases);
        fs::create_directories(folder);
        std::ofstream m(folder + "/m.csv");
        m << "input,output,targets\n";
        for (const std::string& row : c.rows) m << row << "\n";
        m.close();
        const Ran ran = redact({"--batch", folder + "/m.csv", "--preset", "ultrafast", "--quiet"});
        EXPECT_EQ(ran.status, c.code) << c.name << ": " << ran.err;
        std::vector<std::string> expected = c.written;
        expected.push_back("m.csv");
        EXPECT_EQ(files_in(folder), expected) << c.name;
    }
}

TEST(RedactBatch, InterruptStopsTheBatchAndCleansTheRowAtWork) {
    const std::vector<SampleClipSpec> specs = three_specs();
    fs::create_directories("out");
    std::ofstream m("m.csv");
    m << "input,output,targets\n";
    for (const auto& [spec, name] :
         {std::pair{specs[1], "1.mp4"}, std::pair{specs[0], "2.mp4"}, std::pair{specs[1], "3.mp4"}})
        m << cached_sample(spec) << ",out/" << name << ",\"" << rect_text(sample_target_rect(spec, 0)) << "\"\n";
    m.close();
    qx_redact::ChildProcess child;
    std::string error;
    ASSERT_TRUE(child.start({QX_REDACT_PROGRAM, "--batch", "m.csv", "--preset", "placebo", "--quiet"}, false, &error))
        << error;
    // Wait until the second row is writing (row 1 done, a temporary file of row 2), then Ctrl-C.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    bool second_writing = false;
    while (!second_writing && std::chrono::steady_clock::now() < deadline) {
        const std::vector<std::string> names = files_in("out");
        second_writing = names.size() == 2 && names[0].front() == '.' && names[1] == "1.mp4";
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(second_writing);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_TRUE(child.running());
    ASSERT_EQ(child.signal_child(SIGINT), 0);
    EXPECT_EQ(child.wait().status, 128 + SIGINT);
    EXPECT_EQ(files_in("out"), std::vector<std::string>{"1.mp4"});
}

}  // namespace
}  // namespace qx_redact_test

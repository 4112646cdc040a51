// Frame access by number, our decoder against FFMS2 and OpenCV's VideoCapture in one run: cold open
// until the index is complete (against `ffmpeg -f null` on the same file and threads), cold open
// until a frame in the last tenth (against FFMS2, its indexing included), warm open from the index
// file, a sequential read of every frame and random requests in a seeded order.
// Each measure runs in a process of its own that also gives its peak resident memory, and every
// delivered picture is checked by the frame number the generator drew into it. Media are made once
// into a cache folder.
//
// Environment: QX_TEST_MEDIA_DIR (default: bench-media in the build folder), QX_BENCH_SEED (seed of
// the random order), QX_FFMPEG (the ffmpeg program).
#include "frame_access_bench_measures.h"
#include "frame_access_bench_process.h"
#include "frame_access_bench_results.h"

#include <qx_test/media.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

namespace {

// Long enough that a pass takes measurable time, with key frames 250 apart as in many long files.
constexpr int kLongFrames = 2000;
constexpr int kLongGop = 250;
constexpr int kFiveMinutes = 5 * 60 * 25;  // frames at 25 fps
constexpr int kRandomRequests = 200;
// A random request in the 1920x1080 file costs every reader a third of a second or more: a quarter
// of the requests keeps the whole run within minutes.
constexpr int kLargeRandomRequests = 50;
constexpr std::uint32_t kDefaultSeed = 20261222;

std::uint32_t random_seed() {
    const char* s = std::getenv("QX_BENCH_SEED");
    return s && *s ? static_cast<std::uint32_t>(std::strtoul(s, nullptr, 10)) : kDefaultSeed;
}

// The cache sits beside bin/ of the build folder unless the caller names one.
void default_media_dir() {
    namespace fs = std::filesystem;
    const fs::path dir = fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "bench-media";
    ::setenv("QX_TEST_MEDIA_DIR", dir.c_str(), 0);
}

std::vector<frame_access::media_st> media_files() {
    namespace media = qx_test::media;
    std::vector<frame_access::media_st> files;
    for (const auto& [w, h, requests] :
         {std::tuple{640, 480, kRandomRequests}, std::tuple{1920, 1080, kLargeRandomRequests}})
        files.push_back({"h264_" + std::to_string(w) + "x" + std::to_string(h) + "_gop250",
                         media::make_h264(w, h, kLongFrames, kLongGop), kLongFrames, requests, true});
    // Five minutes of 1920x1080: the first request deep into a long file, and the index complete,
    // are measured cold only (one pass of everything else over it would take far longer).
    files.push_back({"h264_1920x1080_5min_gop250", media::make_h264(1920, 1080, kFiveMinutes, kLongGop), kFiveMinutes,
                     0, true, false});
    for (const media::recipe_st& r : media::catalogue())
        files.push_back({r.name, media::make(r.name), r.frames, kRandomRequests, false});
    return files;
}

}  // namespace

int main(int argc, char** argv) {
    default_media_dir();
    if (argc > 1 && std::strcmp(argv[1], frame_access::kMeasureFlag) == 0)
        return frame_access::measure_process_main(argc - 2, argv + 2);

    benchmark::Initialize(&argc, argv);
    const std::uint32_t seed = random_seed();
    std::printf("random order seed %u (QX_BENCH_SEED); making the media if the cache lacks them\n", seed);
    std::fflush(stdout);
    const std::vector<frame_access::media_st> files = media_files();
    for (const auto& m : files) frame_access::register_measures(m, seed);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    std::vector<frame_access::summary_file_st> labels;
    for (const auto& m : files) labels.push_back({m.label, m.goals});
    const double baseline = frame_access::run_measure({}).peakMiB;
    frame_access::print_summary(labels, baseline);
    return 0;
}

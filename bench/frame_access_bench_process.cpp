#include "frame_access_bench_process.h"

#include <qx/support/process.h>

extern "C" {
#include <libavutil/log.h>
}

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace frame_access {
namespace {

using steady = std::chrono::steady_clock;

constexpr std::pair<measure_et, const char*> kMeasureNames[] = {
    {measure_et::none, "none"},           {measure_et::open_cold, "open_cold"},
    {measure_et::open_warm, "open_warm"}, {measure_et::sequential, "sequential"},
    {measure_et::random, "random"},       {measure_et::deep_first, "deep_first"},
};

const char* name_of(measure_et m) {
    for (const auto& [value, name] : kMeasureNames)
        if (value == m) return name;
    return "none";
}

measure_et measure_named(const std::string& s) {
    for (const auto& [value, name] : kMeasureNames)
        if (s == name) return value;
    throw std::runtime_error("no measure called " + s);
}

double seconds_since(steady::time_point start) { return std::chrono::duration<double>(steady::now() - start).count(); }

double percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    const auto rank = static_cast<std::size_t>(std::ceil(p * static_cast<double>(v.size())));
    return v[rank == 0 ? 0 : rank - 1];
}

double peak_resident_mib() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
    return 0;
}

std::unique_ptr<frame_reader_it> open_complete(const reader_kind_st& kind, const std::string& path, bool cold) {
    std::unique_ptr<frame_reader_it> reader = kind.open(path, cold);
    reader->wait_index_complete();
    return reader;
}

measure_report_st measure_open(const reader_kind_st& kind, const measure_request_st& rq) {
    measure_report_st r;
    const auto start = steady::now();
    std::unique_ptr<frame_reader_it> reader = open_complete(kind, rq.path, rq.measure == measure_et::open_cold);
    const picture_st first = reader->next();
    r.seconds = seconds_since(start);
    check_picture(r.check, first, 0);
    return r;  // closing (which may write the index file) is not part of the open
}

// A host that opens a long file to look at a frame near its end: the reader builds what index it
// needs on its own way there, so nothing waits for the index to be complete.
measure_report_st measure_deep_first(const reader_kind_st& kind, const measure_request_st& rq) {
    const int deep = deep_frame(rq.frames);
    measure_report_st r;
    const auto start = steady::now();
    std::unique_ptr<frame_reader_it> reader = kind.open(rq.path, true);
    const picture_st p = reader->frame(deep);
    r.seconds = seconds_since(start);
    check_picture(r.check, p, deep);
    return r;
}

// The check reads every picture, which would give a reader that decodes ahead in threads of its
// own time to catch up between requests: here it is a pass of its own, on a fresh reader.
measure_report_st measure_sequential(const reader_kind_st& kind, const measure_request_st& rq) {
    const access_plan_st plan = sequential_plan(rq.frames);
    measure_report_st r;
    {
        std::unique_ptr<frame_reader_it> reader = open_complete(kind, rq.path, false);
        const auto start = steady::now();
        for (std::size_t step = 0; step < plan.frames.size(); ++step) fetch(*reader, plan, step);
        r.seconds = seconds_since(start);
    }
    std::unique_ptr<frame_reader_it> reader = open_complete(kind, rq.path, false);
    r.check = check_pass(*reader, plan);
    return r;
}

// A random request costs the decoding of up to a key-frame interval; the check of its picture,
// under a millisecond, is outside the timed step and cannot help the next request, so it is made
// on the pictures of the timed pass itself instead of a second pass as long as the first.
measure_report_st measure_random(const reader_kind_st& kind, const measure_request_st& rq) {
    const access_plan_st plan = random_plan(rq.frames, rq.requests, rq.seed);
    measure_report_st r;
    std::unique_ptr<frame_reader_it> reader = open_complete(kind, rq.path, false);
    std::vector<double> latencies;
    for (std::size_t step = 0; step < plan.frames.size(); ++step) {
        const auto start = steady::now();
        const picture_st p = fetch(*reader, plan, step);
        latencies.push_back(seconds_since(start));
        check_picture(r.check, p, plan.frames[step]);
    }
    for (double l : latencies) r.seconds += l;
    r.medianMs = percentile(latencies, 0.5) * 1e3;
    r.p95Ms = percentile(latencies, 0.95) * 1e3;
    return r;
}

measure_report_st measure(const measure_request_st& rq) {
    if (rq.measure == measure_et::none) return {};
    const reader_kind_st* kind = find_reader(rq.reader);
    if (!kind) throw std::runtime_error("no reader called " + rq.reader);
    switch (rq.measure) {
        case measure_et::open_cold:
        case measure_et::open_warm: return measure_open(*kind, rq);
        case measure_et::sequential: return measure_sequential(*kind, rq);
        case measure_et::random: return measure_random(*kind, rq);
        case measure_et::deep_first: return measure_deep_first(*kind, rq);
        case measure_et::none: break;
    }
    return {};
}

struct fd_owner_st {
    int fd = -1;
    ~fd_owner_st() {
        if (fd >= 0) ::close(fd);
    }
};

std::string read_to_end(int fd) {
    std::string out;
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return out;
        out.append(buf, static_cast<std::size_t>(n));
    }
}

}  // namespace

measure_report_st run_measure(const measure_request_st& rq) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("no pipe for the measure process");
    fd_owner_st readEnd{fds[0]}, writeEnd{fds[1]};
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    qx::support::child_process_ct child;
    qx::support::child_options_st options;
    options.stdoutFd = writeEnd.fd;
    if (child.start(self, {self, kMeasureFlag, name_of(rq.measure), rq.reader, rq.path, std::to_string(rq.frames),
                           std::to_string(rq.requests), std::to_string(rq.seed)}, options) != 0)
        throw std::runtime_error("cannot start the measure process");
    ::close(writeEnd.fd);
    writeEnd.fd = -1;
    std::istringstream in(read_to_end(readEnd.fd));
    child.wait(-1);
    measure_report_st r;
    in >> r.seconds >> r.medianMs >> r.p95Ms >> r.check.wrong >> r.check.firstRequest >> r.check.firstDelivered >>
        r.peakMiB;
    if (child.exitCode() != 0 || !in)
        throw std::runtime_error(std::string(name_of(rq.measure)) + " of " + rq.reader + " on " + rq.path + " failed");
    return r;
}

int measure_process_main(int argc, char** argv) {
    if (argc != 6) {
        std::fprintf(stderr, "%s measure reader path frames requests seed\n", kMeasureFlag);
        return 2;
    }
    // The readers' FFmpeg warns on every frame of some files (swscale on JPEG-range pixel formats),
    // which would bury the benchmark's own output; errors still show.
    av_log_set_level(AV_LOG_ERROR);
    try {
        measure_request_st rq;
        rq.measure = measure_named(argv[0]);
        rq.reader = argv[1];
        rq.path = argv[2];
        rq.frames = std::atoi(argv[3]);
        rq.requests = std::atoi(argv[4]);
        rq.seed = static_cast<std::uint32_t>(std::strtoul(argv[5], nullptr, 10));
        const measure_report_st r = measure(rq);
        std::printf("%.9f %.6f %.6f %d %d %d %.1f\n", r.seconds, r.medianMs, r.p95Ms, r.check.wrong,
                    r.check.firstRequest, r.check.firstDelivered, peak_resident_mib());
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "measure failed: %s\n", e.what());
        return 1;
    }
}

}  // namespace frame_access

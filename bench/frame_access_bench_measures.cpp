/*
 * Registers the benchmarks of one media file and turns each outcome into benchmark counters and
 * figures for the closing table. register_measures only queues closures; Google Benchmark calls
 * them later, so each one owns copies of what it needs. The ffmpeg reference is a child process
 * timed here from the outside, while a reader's measure goes through run_measure, which brings
 * back times taken inside another process. Both paths set the iteration time by hand and then call
 * record under the media label.
 */
#include "frame_access_bench_measures.h"

#include "frame_access_bench_process.h"
#include "frame_access_bench_readers.h"
#include "frame_access_bench_results.h"

#include <qx/support/process.h>
#include <qx_test/test_env.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <stdexcept>

namespace frame_access {
namespace {

// Runs the one iteration of a measure; a failure skips the measure with its reason.
template <class Fn>
void one_pass(benchmark::State& state, Fn&& fn) {
    for (auto _ : state) {
        try {
            fn();
        } catch (const std::exception& e) {
            // Whatever follows the throw inside fn has not run, so a failed reader measure records
            // nothing and its table cells show a dash.
            state.SkipWithError(e.what());
        }
    }
}

void decode_only(benchmark::State& state, const media_st& media) {
    one_pass(state, [&] {
        const std::string ffmpeg = qx_test::ffmpeg_program();
        qx::support::child_process_ct child;
        // The clock covers starting ffmpeg as well as decoding, up to the return of the wait.
        const auto start = std::chrono::steady_clock::now();
        // "-threads 0": FFmpeg's automatic count, which our player asks for too.
        if (child.start(ffmpeg, {ffmpeg, "-hide_banner", "-nostdin", "-loglevel", "error", "-threads", "0", "-i",
                                 media.path, "-map", "0:v:0", "-f", "null", "-"}) != 0)
            throw std::runtime_error("cannot start " + ffmpeg);
        child.wait(-1);
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // Checked before anything is recorded, so a decode that ended with an error cannot become
        // the reference other figures are divided by.
        if (child.exitCode() != 0) throw std::runtime_error("ffmpeg cannot decode " + media.path);
        state.SetIterationTime(s);
        record(media.label, measure::kDecodeOnly, "ffmpeg", s);
    });
}

void reader_measure(benchmark::State& state, const measure_request_st& rq, const std::string& label) {
    one_pass(state, [&] {
        const measure_report_st r = run_measure(rq);
        // The seconds come from the report, so the cost of starting the measure process is not in
        // the benchmark's time.
        state.SetIterationTime(r.seconds);
        state.counters["peak_MiB"] = r.peakMiB;
        state.counters["wrong"] = r.check.wrong;
        if (r.check.wrong > 0)
            state.SetLabel("first wrong: asked " + std::to_string(r.check.firstRequest) + ", got " +
                           std::to_string(r.check.firstDelivered));
        // Opens record a time alone; their wrong count shows only in the counters above. The other
        // measures also record wrong counts, and the two long passes their peak memory.
        switch (rq.measure) {
            case measure_et::open_cold:
                record(label, measure::kColdOpen, rq.reader, r.seconds);
                break;
            case measure_et::open_warm:
                record(label, measure::kWarmOpen, rq.reader, r.seconds);
                break;
            case measure_et::deep_first:
                record(label, measure::kDeepFirst, rq.reader, r.seconds);
                record(label, measure::kDeepFirstWrong, rq.reader, r.check.wrong);
                break;
            case measure_et::sequential:
                // For example, 3000 frames read in 12 s give 250 fps.
                state.counters["fps"] = rq.frames / r.seconds;
                record(label, measure::kSequential, rq.reader, r.seconds);
                record(label, measure::kSequentialPeak, rq.reader, r.peakMiB);
                record(label, measure::kSequentialWrong, rq.reader, r.check.wrong);
                break;
            case measure_et::random:
                state.counters["median_ms"] = r.medianMs;
                state.counters["p95_ms"] = r.p95Ms;
                // Random latencies are recorded in milliseconds, the other times in seconds, as
                // the row labels of the table say.
                record(label, measure::kRandomMedian, rq.reader, r.medianMs);
                record(label, measure::kRandomP95, rq.reader, r.p95Ms);
                record(label, measure::kRandomPeak, rq.reader, r.peakMiB);
                record(label, measure::kRandomWrong, rq.reader, r.check.wrong);
                break;
            case measure_et::none:
                break;
        }
    });
}

void add(const std::string& name, std::function<void(benchmark::State&)> fn) {
    // With manual time the library reports what SetIterationTime was given, and the fixed count
    // keeps it from repeating a long pass to gather more time.
    benchmark::RegisterBenchmark(name.c_str(), std::move(fn))
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
}

}  // namespace

void register_measures(const media_st& media, std::uint32_t seed) {
    // Captured by value because the closure runs after this call has returned, when the caller's
    // media may be gone.
    add(media.label + "/decode_only/ffmpeg", [media](benchmark::State& s) { decode_only(s, media); });
    const std::pair<measure_et, std::string> order[] = {
        {measure_et::open_cold, "open_cold"},
        {measure_et::deep_first, "deep_first"},
        {measure_et::open_warm, "open_warm"},
        {measure_et::sequential, "sequential"},
        {measure_et::random, "random" + std::to_string(media.randomRequests)},
    };
    for (const auto& [m, name] : order) {
        // A file with passes off keeps its decode-only run and these two cold measures for every
        // reader.
        const bool cold = m == measure_et::open_cold || m == measure_et::deep_first;
        if (!cold && !media.passes) continue;
        for (const reader_kind_st& k : reader_kinds()) {
            const measure_request_st rq{m, k.name, media.path, media.frames, media.randomRequests, seed};
            // The request carries the path but not the label, so the label that keys the figures
            // is captured beside it.
            add(media.label + "/" + name + "/" + k.name,
                [rq, label = media.label](benchmark::State& s) { reader_measure(s, rq, label); });
        }
    }
}

}  // namespace frame_access

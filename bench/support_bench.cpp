// Cost of the logging path: a Log call whose level is off, and one QXL_Trace line to the default
// log file against the floor, a plain fprintf of the same text to a file (with and without the
// flush that every log line gets).
#include <qx/support/strings.h>
#include <qx/support/trace.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace {

constexpr const char* kFormat = "frame %d of %s decoded in %d ms\r\n";
constexpr const char* kClip = "/media/clips/sample.mp4";

void BM_LogLevelOff(benchmark::State& state) {
    ConsoleLog_Init2(QX_LOG_TO_STDOUT | QX_LOG_ERROR);
    int frame = 0;
    for (auto _ : state) QX_DBG::Log(QX_LOG_CALLSTACK, kFormat, ++frame, kClip, 40);
    ConsoleLog_Init2(0);
}
BENCHMARK(BM_LogLevelOff);

void BM_QxlTraceLineToDefaultLog(benchmark::State& state) {
    int frame = 0;
    for (auto _ : state) benchmark::DoNotOptimize(QXL_TraceA(nullptr, 0, kFormat, ++frame, kClip, 40));
}
BENCHMARK(BM_QxlTraceLineToDefaultLog);

// The same file as the default log, so both write to the same file system.
std::string peer_path() { return std::string(scq_ws_to_utf8(QXL_GetDefaultLogPath())) + ".fprintf"; }

void BM_FprintfLine(benchmark::State& state) {
    FILE* f = std::fopen(peer_path().c_str(), "w");
    int frame = 0;
    for (auto _ : state) std::fprintf(f, kFormat, ++frame, kClip, 40);
    std::fclose(f);
    std::remove(peer_path().c_str());
}
BENCHMARK(BM_FprintfLine);

void BM_FprintfLineFlushed(benchmark::State& state) {
    FILE* f = std::fopen(peer_path().c_str(), "w");
    int frame = 0;
    for (auto _ : state) {
        std::fprintf(f, kFormat, ++frame, kClip, 40);
        std::fflush(f);
    }
    std::fclose(f);
    std::remove(peer_path().c_str());
}
BENCHMARK(BM_FprintfLineFlushed);

}  // namespace

BENCHMARK_MAIN();

// Encoding through the plug-in (frames converted to YUYV and fed through its pipe to the child
// `ffmpeg`) against the `ffmpeg` program encoding the same YUYV frames from a file with the same
// options, so that what the pipe and the conversion cost shows as the ratio of the two.
#include <qx/image/bitmap.h>
#include <qx/image/bitmap_object.h>
#include <qx/plugin/plugin_api.h>
#include <qx/support/paths.h>
#include <qx/support/process.h>
#include <qx/support/profile.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int kFrames = 500;
constexpr int kRounds = 5;          // alternating pairs; the median pair ratio is the figure
constexpr int kDistinctFrames = 50;  // cycled, so the frames need not all be held in memory
const char* const kOptions = "-c:v libx264 -preset ultrafast";

// A moving texture with a drifting gradient: real work for the encoder, same for both sides.
std::vector<std::uint8_t> picture(int n) {
    std::vector<std::uint8_t> bgr(static_cast<std::size_t>(kWidth) * kHeight * 3);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            std::uint8_t* p = &bgr[(static_cast<std::size_t>(y) * kWidth + x) * 3];
            const unsigned noise = (static_cast<unsigned>(x) * 2654435761u ^ static_cast<unsigned>(y) * 40503u) >> 27;
            p[0] = static_cast<std::uint8_t>((x + 4 * n) & 0xFF);
            p[1] = static_cast<std::uint8_t>((y + 2 * n) & 0xFF);
            p[2] = static_cast<std::uint8_t>(((x ^ y) + n) & 0xFF) ^ static_cast<std::uint8_t>(noise);
        }
    return bgr;
}

struct fixture_st {
    fs::path dir;
    std::vector<std::vector<std::uint8_t>> frames;
    std::string yuyvFile;
    double pluginSeconds = 0, ffmpegSeconds = 0;

    fixture_st() {
        dir = fs::temp_directory_path() / ("qx-bench-plugin-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        for (int n = 0; n < kDistinctFrames; ++n) frames.push_back(picture(n));
        // The same frames as the plug-in sends them, converted by the same code.
        yuyvFile = (dir / "frames.yuyv").string();
        std::ofstream out(yuyvFile, std::ios::binary);
        av_yuv422_ct yuv;
        for (int n = 0; n < kFrames; ++n) {
            qx_bitmap_st bgr;
            QX_BMP_SetInfo(&bgr, kWidth, kHeight, 24, kWidth * 3, frames[n % kDistinctFrames].data());
            yuv.avConvertFrom(&bgr);
            out.write(reinterpret_cast<const char*>(yuv.data), static_cast<std::streamsize>(yuv.dataEnd - yuv.data));
        }
        // Both sides encode exactly kFrames frames: no dummy frames from the plug-in's settings.
        QXL_WriteProfileStringW(L"FFmpeg", L"DummyFrames", L"0", wsh_getModulePathW(nullptr, L".ini"));
    }
    ~fixture_st() { fs::remove_all(dir); }
};

fixture_st& fixture() {
    static fixture_st f;
    return f;
}

std::wstring wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }

void BM_PluginEncode(benchmark::State& state) {
    fixture_st& f = fixture();
    const std::string out = (f.dir / "plugin.mp4").string();
    const std::string line = "-loglevel error -f rawvideo -pix_fmt bgr24 -s 1280x720 -r 25 -i - " + std::string(kOptions);
    for (auto _ : state) {
        fs::remove(out);
        void* encoder = Encoder_Create();
        if (Encoder_OpenEx(encoder, wide(out).c_str(), wide(line).c_str()) != 0) state.SkipWithError("OpenEx failed");
        for (int n = 0; n < kFrames && state.error_occurred() == false; ++n)
            if (Encoder_AddFrame(encoder, nullptr, f.frames[n % kDistinctFrames].data(), nullptr) < 0)
                state.SkipWithError("AddFrame failed");
        if (Encoder_Save(encoder, nullptr, nullptr) != 0) state.SkipWithError("Save failed");
        Encoder_Destroy(encoder);
    }
    state.counters["fps"] = benchmark::Counter(kFrames, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_FfmpegFromFile(benchmark::State& state) {
    fixture_st& f = fixture();
    const std::string out = (f.dir / "ffmpeg.mp4").string();
    for (auto _ : state) {
        qx::support::child_process_ct child;
        const int rc = child.start("ffmpeg", {"ffmpeg", "-loglevel", "error", "-y", "-f", "rawvideo", "-pix_fmt",
                                              "yuyv422", "-s", "1280x720", "-r", "25", "-i", f.yuyvFile, "-c:v",
                                              "libx264", "-preset", "ultrafast", out});
        if (rc != 0 || !child.wait(-1) || child.exitCode() != 0) state.SkipWithError("ffmpeg failed");
    }
    state.counters["fps"] = benchmark::Counter(kFrames, benchmark::Counter::kIsIterationInvariantRate);
}

// Alternating runs, so that a busy spell of the shared machine falls on both sides alike.
void register_benchmarks() {
    for (int round = 0; round < kRounds; ++round) {
        benchmark::RegisterBenchmark("Plugin/encode500_1280x720", BM_PluginEncode)
            ->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("FfmpegProgram/encode500_1280x720_from_file", BM_FfmpegFromFile)
            ->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
    }
}

// Pairs each plug-in run with the program run after it and prints the median of the pair ratios
// (robust against a busy spell of the machine) and the ratio of the total times.
class ratio_reporter_ct : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            const double seconds = r.GetAdjustedRealTime() / 1000.0;
            if (r.benchmark_name().rfind("Plugin/", 0) == 0) m_plugin.push_back(seconds);
            else m_ffmpeg.push_back(seconds);
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        const std::size_t pairs = std::min(m_plugin.size(), m_ffmpeg.size());
        if (pairs == 0) return;
        std::vector<double> ratios;
        double plugin = 0, ffmpeg = 0;
        for (std::size_t i = 0; i < pairs; ++i) {
            ratios.push_back(m_plugin[i] / m_ffmpeg[i]);
            plugin += m_plugin[i];
            ffmpeg += m_ffmpeg[i];
        }
        std::sort(ratios.begin(), ratios.end());
        std::printf("plug-in / ffmpeg program time: median pair ratio %.3f, total ratio %.3f (target <= 1.10)\n",
                    ratios[pairs / 2], plugin / ffmpeg);
    }

private:
    std::vector<double> m_plugin, m_ffmpeg;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    register_benchmarks();
    ratio_reporter_ct reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

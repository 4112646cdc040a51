// Sequential reading of every frame of a 1 GiB frame-store file through CBaseDecoder (memory
// mapped windows), touching every byte, against a plain read() loop that checksums the same bytes
// of the same file. The file is written once and read once before timing (warm page cache).
#include <qx/codec/base_decoder.h>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kWidth = 1920, kHeight = 1080;                   // 24-bit frames
constexpr int kFrameHeader = 64, kFrameFooter = 64, kMainHeader = 4096;
constexpr int kFrameBytes = kFrameHeader + kWidth * 3 * kHeight + kFrameFooter;
constexpr int kFrames = (1 << 30) / kFrameBytes + 1;               // just over 1 GiB

// Sum of the bytes as 64-bit words (the tail byte by byte); the compiler vectorises it.
uint64_t checksum(const uint8_t* p, size_t n) {
    uint64_t sum = 0;
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t w;
        std::memcpy(&w, p + i, 8);
        sum += w;
    }
    for (; i < n; ++i)
        sum += p[i];
    return sum;
}

struct bench_file_t {
    std::string path;
    bench_file_t() {
        const char* dir = std::getenv("TMPDIR");
        path = std::string(dir && *dir ? dir : "/tmp") + "/bench_codec_" + std::to_string(::getpid()) + ".fsb";
        const int fd = ::open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY | O_CLOEXEC, 0600);
        std::vector<uint8_t> block(kFrameBytes);
        for (size_t i = 0; i < block.size(); ++i)
            block[i] = static_cast<uint8_t>(i * 2654435761u >> 13);
        bool ok = fd >= 0 && ::write(fd, block.data(), kMainHeader) == kMainHeader;
        for (int f = 0; ok && f < kFrames; ++f) {
            block[0] = static_cast<uint8_t>(f);
            ok = ::write(fd, block.data(), block.size()) == static_cast<ssize_t>(block.size());
        }
        if (fd >= 0)
            ::close(fd);
        if (!ok) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            std::exit(1);
        }
    }
    ~bench_file_t() { ::unlink(path.c_str()); }
};

const bench_file_t& bench_file() {
    static const bench_file_t file;
    return file;
}

void BM_DecoderSequentialFrames(benchmark::State& state) {
    struct decoder_t : CBaseDecoder {
        decoder_t() { Initialize(); }
    } decoder;
    VideoInfo1_st in{};
    in.size = sizeof in;
    in.width = kWidth, in.height = kHeight, in.pixelFormat = QX_PXF_24bppRGB, in.bytePerLine = kWidth * 3;
    in.mainHeaderSize = kMainHeader, in.frameHeaderSize = kFrameHeader, in.frameFooterSize = kFrameFooter;
    in.frameCount = -1;
    decoder.SetVideoInfo(&in, nullptr);
    const std::wstring path(bench_file().path.begin(), bench_file().path.end());
    if (decoder.Load(path.c_str()) != 0) {
        state.SkipWithError("the frame-store file does not load");
        return;
    }
    for (auto _ : state) {
        uint64_t sum = 0;
        for (int f = 0; f < kFrames; ++f)
            sum += checksum(static_cast<const uint8_t*>(decoder.GetCachedFrame(f)), kFrameBytes);
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(state.iterations() * int64_t(kFrames) * kFrameBytes);
}

void BM_PlainReadLoop(benchmark::State& state) {
    std::vector<uint8_t> buffer(kFrameBytes);
    const int fd = ::open(bench_file().path.c_str(), O_RDONLY | O_CLOEXEC);
    for (auto _ : state) {
        uint64_t sum = 0;
        ::lseek(fd, kMainHeader, SEEK_SET);
        for (int f = 0; f < kFrames; ++f) {
            if (::read(fd, buffer.data(), kFrameBytes) != kFrameBytes) {
                state.SkipWithError("short read");
                break;
            }
            sum += checksum(buffer.data(), kFrameBytes);
        }
        benchmark::DoNotOptimize(sum);
    }
    ::close(fd);
    state.SetBytesProcessed(state.iterations() * int64_t(kFrames) * kFrameBytes);
}

// Both read the file once untimed first, so the page cache is warm for either order.
void warm(const benchmark::State&) {
    std::vector<uint8_t> buffer(1 << 20);
    const int fd = ::open(bench_file().path.c_str(), O_RDONLY | O_CLOEXEC);
    while (::read(fd, buffer.data(), buffer.size()) > 0) {
    }
    ::close(fd);
}

BENCHMARK(BM_PlainReadLoop)->Setup(warm)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_DecoderSequentialFrames)->Setup(warm)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();

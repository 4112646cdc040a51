// A soak of frame access: for a given time, 8 threads open every catalogue file at random, ask for
// frames by random seeks and sequential runs, close decoders and open them again, or destroy them
// while they are open, and check every delivered frame against a plain sequential decode. It stops
// by itself and prints what it did. Run through the build's test launcher, under the sanitizers
// (`make soak`); not part of the test suite.
//
//   movara_soak [seconds]   (default 600)
//
// Exit 0 when no frame was wrong and no thread hung; 1 otherwise.
#include "decoder_ffmpeg.h"
#include "reference_decode.h"

#include <qx/support/strings.h>
#include <qx_test/media.h>
#include <qx_test/test_env.h>

extern "C" {
#include <libavutil/log.h>
}
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <vector>

namespace {

using clock_type = std::chrono::steady_clock;

constexpr int kThreads = 8;
constexpr int kDefaultSeconds = 600;
constexpr auto kHangAllowance = std::chrono::minutes(3);  // past the end, a thread counts as hung

struct media_st {
    std::string name;
    std::wstring path;             // a link in the soak's folder, so .idx files land there
    std::vector<int> codes;        // block code of every frame, from the reference decode
    std::atomic<long> requests{0};
    std::atomic<long> wrong{0};
    std::atomic<long> misses{0};
};

struct counts_st {
    std::atomic<long> opens{0};
    std::atomic<long> failedOpens{0};
    std::atomic<long> requests{0};
    std::atomic<long> wrong{0};
    std::atomic<long> misses{0};
    std::atomic<int> running{0};
};

// The catalogue's files that a plain decode can read, linked into `folder`.
std::vector<std::unique_ptr<media_st>> load_catalogue(const std::string& folder) {
    std::vector<std::unique_ptr<media_st>> files;
    for (const auto& recipe : qx_test::media::catalogue()) {
        const std::string cached = qx_test::media::make(recipe.name);
        auto m = std::make_unique<media_st>();
        try {
            m->codes = qx_test::reference_frame_codes(cached);
        } catch (const std::runtime_error&) {
            continue;
        }
        if (m->codes.empty()) continue;
        const std::string link = folder + "/" + recipe.name;
        std::filesystem::create_symlink(std::filesystem::absolute(cached), link);
        m->name = recipe.name;
        m->path = scq_utf8_to_ws(link.c_str());
        files.push_back(std::move(m));
    }
    return files;
}

// One thread's decoder and the file it has open.
class soak_thread_ct {
public:
    soak_thread_ct(const std::vector<std::unique_ptr<media_st>>& files, counts_st& counts, unsigned seed,
                   clock_type::time_point end)
        : m_files(files), m_counts(counts), m_random(seed), m_end(end) {}

    void run() {
        while (clock_type::now() < m_end) step();
        m_decoder.reset();
    }

private:
    int pick(int below) { return std::uniform_int_distribution<int>(0, below - 1)(m_random); }

    void step() {
        if (!m_open) return open();
        const int action = pick(100);
        if (action < 45) return request(pick(static_cast<int>(m_media->codes.size())));
        if (action < 80) {
            const int frames = static_cast<int>(m_media->codes.size());
            const int first = pick(frames), length = 5 + pick(40);
            for (int n = first; n < frames && n < first + length && clock_type::now() < m_end; ++n) request(n);
            return;
        }
        if (action < 90) {
            m_decoder->Close();  // the object stays and opens again later
            m_open = false;
            return;
        }
        m_decoder.reset();  // destroyed while open
        m_open = false;
    }

    void open() {
        if (!m_decoder) {
            m_decoder = std::make_unique<DecoderFFmpeg>();
            m_decoder->Initialize();
        }
        m_media = m_files[static_cast<size_t>(pick(static_cast<int>(m_files.size())))].get();
        ++m_counts.opens;
        if (m_decoder->Load(m_media->path.c_str()) != 0) {
            ++m_counts.failedOpens;
            return;
        }
        VideoInfo1_st info{};
        info.size = sizeof info;
        m_decoder->GetVideoInfo(&info, nullptr);
        m_width = info.width;
        m_height = info.height;
        m_stride = info.bytePerLine;
        m_open = true;
    }

    void request(int n) {
        ++m_counts.requests;
        ++m_media->requests;
        m_decoder->SetPosition(n);
        const void* image = m_decoder->GetFrameImage();
        if (!image || m_decoder->GetPosition() != n) {
            ++m_counts.misses;
            ++m_media->misses;
            return;
        }
        const int expected = m_media->codes[static_cast<size_t>(n)];
        const int code = qx_test::media::read_frame_number(static_cast<const uint8_t*>(image), m_width, m_height,
                                                           m_stride);
        if (expected >= 0 && code != expected) {
            ++m_media->wrong;
            if (m_counts.wrong++ < 20)
                std::printf("soak: %ls frame %d: got the picture of %d\n", m_media->path.c_str(), n, code);
        }
    }

    const std::vector<std::unique_ptr<media_st>>& m_files;
    counts_st& m_counts;
    std::mt19937 m_random;
    const clock_type::time_point m_end;
    std::unique_ptr<DecoderFFmpeg> m_decoder;
    media_st* m_media = nullptr;
    bool m_open = false;
    int m_width = 0, m_height = 0, m_stride = 0;
};

long peak_memory_mib() {
    rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

}  // namespace

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::atoi(argv[1]) : kDefaultSeconds;
    if (seconds < 1) {
        std::fprintf(stderr, "usage: movara_soak [seconds]\n");
        return 2;
    }
    av_log_set_level(AV_LOG_FATAL);  // damaged media of the catalogue make the decoders talk
    const std::vector<std::unique_ptr<media_st>> files = load_catalogue(qx_test::make_temp_dir("soak"));
    if (files.empty()) {
        std::fprintf(stderr, "soak: no readable catalogue file\n");
        return 1;
    }
    std::printf("soak: %d threads on %zu files for %d s\n", kThreads, files.size(), seconds);
    std::fflush(stdout);

    counts_st counts;
    const auto start = clock_type::now();
    const auto end = start + std::chrono::seconds(seconds);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        ++counts.running;
        threads.emplace_back([&files, &counts, end, t] {
            soak_thread_ct(files, counts, 1000u + static_cast<unsigned>(t), end).run();
            --counts.running;
        });
    }
    // A thread stuck in a call would keep the soak from ending: past the allowance it is reported
    // and the process ends without waiting for it.
    while (counts.running > 0 && clock_type::now() < end + kHangAllowance)
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const bool hung = counts.running > 0;
    const double elapsed = std::chrono::duration<double>(clock_type::now() - start).count();
    std::printf("soak: %.0f s: opens %ld (%ld failed), requests %ld, wrong frames %ld, misses %ld, peak memory %ld MiB%s\n",
                elapsed, counts.opens.load(), counts.failedOpens.load(), counts.requests.load(), counts.wrong.load(),
                counts.misses.load(), peak_memory_mib(), hung ? ", HUNG" : "");
    for (const auto& m : files)
        if (m->wrong > 0 || m->misses > 0)
            std::printf("soak:   %s: requests %ld, wrong frames %ld, misses %ld\n", m->name.c_str(), m->requests.load(),
                        m->wrong.load(), m->misses.load());
    std::fflush(stdout);
    if (hung) std::_Exit(1);
    for (auto& t : threads) t.join();
    return counts.wrong == 0 ? 0 : 1;
}

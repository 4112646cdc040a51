// Our decoder as a host calls it: the plug-in's flat C interface, one request per frame.
#include "frame_access_bench_readers.h"

#include <qx/plugin/plugin_api.h>
#include <qx/support/strings.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <thread>

namespace frame_access {
namespace {

// A cold open decodes the whole file; far longer than that is a hang, not a figure.
constexpr auto kIndexWaitLimit = std::chrono::minutes(5);
// The poll delay counts in a timed open, which can therefore end about a millisecond late.
constexpr auto kIndexPoll = std::chrono::milliseconds(1);

struct decoder_deleter {
    void operator()(void* d) const { Decoder_Destroy(d); }
};

class ours_reader_ct final : public frame_reader_it {
public:
    // Once m_decoder is initialised, a throw further down still destroys the decoder through its
    // deleter.
    ours_reader_ct(const std::string& path, bool cold) : m_decoder(Decoder_Create()) {
        if (!m_decoder) throw std::runtime_error("no memory for a decoder");
        // Has to happen before the load, or the load could find the old index. A file that does
        // not exist is no error for remove.
        if (cold) std::filesystem::remove(path + ".idx");
        const std::wstring widePath = scq_utf8_to_ws(path.c_str());
        const int rc = Decoder_Load(m_decoder.get(), widePath.c_str());
        if (rc != 0) throw std::runtime_error("Decoder_Load(" + path + ") gives " + std::to_string(rc));
        VideoInfo1_st out{};
        out.size = sizeof out;
        Decoder_GetVideoInfo(m_decoder.get(), nullptr, &out);
        m_width = out.width;
        m_height = out.height;
        m_stride = out.bytePerLine;
    }

    void wait_index_complete() override {
        const auto deadline = std::chrono::steady_clock::now() + kIndexWaitLimit;
        // Zero or more is taken as still indexing; a negative position ends the wait.
        while (Decoder_GetBufferingPos(m_decoder.get()) >= 0) {
            if (std::chrono::steady_clock::now() > deadline) throw std::runtime_error("the index never completes");
            std::this_thread::sleep_for(kIndexPoll);
        }
    }

    // Counts on its own: frame(50) on a fresh reader leaves the following next() at frame 0. The
    // counter advances even when no picture came.
    picture_st next() override { return frame(m_next++); }

    picture_st frame(int n) override {
        void* d = m_decoder.get();
        Decoder_SetPosition(d, n);
        const void* image = Decoder_GetFrame(d);
        // The position is read back after decoding, so landing on another frame yields an empty
        // picture, which the check counts as wrong with -1 as the frame shown.
        if (!image || Decoder_GetPosition(d) != n) return {};
        return {static_cast<const std::uint8_t*>(image), m_width, m_height, m_stride};
    }

private:
    std::unique_ptr<void, decoder_deleter> m_decoder;
    int m_width = 0;
    int m_height = 0;
    int m_stride = 0;
    int m_next = 0;
};

}  // namespace

std::unique_ptr<frame_reader_it> open_ours(const std::string& path, bool cold) {
    return std::make_unique<ours_reader_ct>(path, cold);
}

}  // namespace frame_access

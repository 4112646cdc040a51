// The player as the plug-in drives it: open (frame 0 delivered), then GetFrameBuffer(n), asking
// again while display() differs; its index is the ".idx" file beside the media.
#include "frame_access_bench_readers.h"

#include "ffplay.h"

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <thread>

namespace frame_access {
namespace {

// A request is given up after this many one-second waits.
constexpr int kAsks = 20;

class movara_reader_ct final : public frame_reader_it {
public:
    explicit movara_reader_ct(const std::string& path) {
        av_log_set_level(AV_LOG_QUIET);
        if (m_player.Open(path.c_str()) != 0) throw std::runtime_error("the player cannot open " + path);
    }

    void wait_index_complete() override {
        while (m_player.GetBufferingPos() >= 0) {
            m_player.GetFrameBuffer(-1);  // a host's polling lets an interrupted index go on
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    picture_st next() override { return frame(m_next++); }

    picture_st frame(int n) override {
        for (int i = 0; i < kAsks; ++i) {
            m_player.GetFrameBuffer(n);
            if (m_player.display() == n) {
                const qx_bitmap_st info = m_player.GetPictureInfo();
                return {info.data, info.width, info.height, info.bytePerLine};
            }
        }
        return {};
    }

private:
    ffplay_ct m_player;
    int m_next = 0;
};

}  // namespace

std::unique_ptr<frame_reader_it> open_movara(const std::string& path, bool cold) {
    if (cold) std::filesystem::remove(path + ".idx");
    return std::make_unique<movara_reader_ct>(path);
}

}  // namespace frame_access

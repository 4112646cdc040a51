#include "decoder_times.h"

#include <cmath>

namespace qx_redact {

bool adopt_decoder_times(const VideoReader& in, SourceFacts* facts) {
    if (facts->frame_times.empty() || in.frame_count() < 1) return false;
    const double tick = av_q2d(facts->time_base);
    std::vector<int64_t> times;
    times.reserve(static_cast<size_t>(in.frame_count()));
    for (int n = 0; n < in.frame_count(); ++n) {
        bool key = false;
        double seconds = 0;
        if (!in.frame_facts(n, &key, &seconds) || !std::isfinite(seconds)) return false;
        // The index holds whole ticks of the stream's time base: the way back is exact.
        times.push_back(facts->frame_times.front() + std::llround(seconds / tick));
    }
    facts->frame_times = std::move(times);
    return true;
}

}  // namespace qx_redact

/*
 * Settles the frame rate first, because the estimated frame count and the last fallback for the
 * duration are computed from it.
 */
#include "video_facts.h"

#include <qx/support/trace.h>

#include <algorithm>
#include <cmath>

video_facts_st probe_video_facts(AVFormatContext* ic, AVStream* vs) {
    video_facts_st f;
    f.frameRate = av_guess_frame_rate(ic, vs, nullptr);
    // An unknown rate such as 0/1 becomes 25/1, which keeps the division by the rate below off
    // zero.
    if (f.frameRate.num <= 0 || f.frameRate.den <= 0) f.frameRate = AVRational{25, 1};
    QXL_TraceA(nullptr, 0, "ffplay.av_guess_frame_rate = %d/%d\r\n", f.frameRate.num, f.frameRate.den);

    if (vs->nb_frames > 0 && vs->nb_frames < INT32_MAX) {
        f.frameCount = static_cast<int>(vs->nb_frames);
    } else {
        // Ten seconds at 25 fps with 12 index entries gives max(12, 250) = 250; when both are 0
        // the count stays -1.
        const int entries = avformat_index_get_entries_count(vs);
        int fromDuration = 0;
        // Rounded: containers keep durations in milliseconds, so 200 frames at 29.97 fps last
        // 6.673 s, that is 199.99 frames.
        if (ic->duration > 0)
            fromDuration = static_cast<int>(std::lround(av_q2d(f.frameRate) * static_cast<double>(ic->duration) / 1e6));
        const int best = std::max(entries, fromDuration);
        if (best > 0) f.frameCount = best;
    }
    QXL_TraceA(nullptr, 0, "ffplay.FrameCount = %d\r\n", f.frameCount);

    // The container's duration is in microseconds, the stream's in time_base units: 900000 at
    // 1/90000 is 10 s.
    if (ic->duration > 0)
        f.durationSec = static_cast<double>(ic->duration) / 1e6;
    else if (vs->duration > 0)
        f.durationSec = static_cast<double>(vs->duration) * av_q2d(vs->time_base);
    else if (f.frameCount > 0)
        f.durationSec = f.frameCount / av_q2d(f.frameRate);
    QXL_TraceA(nullptr, 0, "ffplay.Duration_sec = %g\r\n", f.durationSec);

    // A time_base of 1/90000 times 25/1 gives 1/3600: one frame spans 3600 ticks.
    f.timebaseXfps = av_mul_q(vs->time_base, vs->r_frame_rate);
    QXL_TraceA(nullptr, 0, "ffplay.VideoStream.time_base = %d/%d\r\n", vs->time_base.num, vs->time_base.den);
    QXL_TraceA(nullptr, 0, "ffplay.VideoStream.r_frame_rate = %d/%d\r\n", vs->r_frame_rate.num, vs->r_frame_rate.den);
    QXL_TraceA(nullptr, 0, "ffplay.timebase_x_fps = %d/%d\r\n", f.timebaseXfps.num, f.timebaseXfps.den);
    return f;
}

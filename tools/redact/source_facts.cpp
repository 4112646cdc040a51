/*
 * Makes one pass over a file with libavformat, decoding no pictures, to learn the timing,
 * orientation and colour description of its best video stream. The stream's description gives the
 * rate, matrix and colour tags; its packets then give the frame times. The facts are gathered in a
 * local and handed over only after the whole file was read, so a failure leaves the caller's copy
 * untouched.
 */
#include "source_facts.h"

#include <algorithm>
#include <cmath>

#include "ffmpeg_api.h"

namespace qx_redact {

int display_matrix_turns(const int32_t matrix[9]) {
    // A mirror shows as a negative determinant of the 2x2 part.
    const double det = static_cast<double>(matrix[0]) * matrix[4] - static_cast<double>(matrix[1]) * matrix[3];
    // Zero is turned down as well: such a matrix flattens the picture.
    if (det <= 0) return -1;
    const double counter_clockwise = av_display_rotation_get(matrix);
    if (std::isnan(counter_clockwise)) return -1;
    // The angle is counter-clockwise, hence the minus: 90 gives -1 quarters, which the last line
    // wraps to 3 clockwise turns.
    const double quarters = -counter_clockwise / 90.0;
    const double whole = std::round(quarters);
    if (std::fabs(quarters - whole) > 1e-3) return -1;
    return static_cast<int>(((static_cast<long long>(whole) % 4) + 4) % 4);
}

bool read_source_facts(const std::string& path, SourceFacts* facts, std::string* error) {
    AVFormatContext* raw = nullptr;
    int rc = avformat_open_input(&raw, path.c_str(), nullptr, nullptr);
    if (rc < 0) {
        *error = "cannot open it to copy its streams: " + av_error_text(rc);
        return false;
    }
    InputContext ic(raw);
    if ((rc = avformat_find_stream_info(ic.get(), nullptr)) < 0) {
        *error = "cannot read its stream descriptions: " + av_error_text(rc);
        return false;
    }
    const int v = av_find_best_stream(ic.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (v < 0) {
        *error = "holds no video stream";
        return false;
    }
    SourceFacts f;
    const AVStream* st = ic->streams[v];
    const AVCodecParameters* par = st->codecpar;
    f.video_stream = v;
    f.time_base = st->time_base;
    if (ic->start_time != AV_NOPTS_VALUE && ic->start_time > 0) f.start_offset = ic->start_time;
    // An unknown average rate has a numerator of 0; the stream's base rate stands in, then 25 fps.
    f.frame_rate = st->avg_frame_rate.num > 0 ? st->avg_frame_rate : st->r_frame_rate;
    if (f.frame_rate.num <= 0 || f.frame_rate.den <= 0) f.frame_rate = {25, 1};
    if (const int32_t* m = stream_display_matrix(st)) {
        f.has_display_matrix = true;
        std::copy(m, m + 9, f.display_matrix);
        f.display_turns = display_matrix_turns(m);
    }
    f.pixel_format = static_cast<AVPixelFormat>(par->format);
    f.color_range = par->color_range;
    f.color_primaries = par->color_primaries;
    f.color_trc = par->color_trc;
    f.color_space = par->color_space;
    f.chroma_location = par->chroma_location;

    // Lets the demuxer skip the other streams' packets; the loop still checks the index.
    for (unsigned i = 0; i < ic->nb_streams; ++i)
        if (static_cast<int>(i) != v) ic->streams[i]->discard = AVDISCARD_ALL;
    PacketPtr pkt(av_packet_alloc());
    if (!pkt) {
        *error = "out of memory";
        return false;
    }
    while ((rc = av_read_frame(ic.get(), pkt.get())) >= 0) {
        // Packets the demuxer marks as dropped (before an edit list's start) give no frame.
        if (pkt->stream_index == v && !(pkt->flags & AV_PKT_FLAG_DISCARD)) {
            const int64_t t = pkt->pts != AV_NOPTS_VALUE ? pkt->pts : pkt->dts;
            if (t != AV_NOPTS_VALUE) f.frame_times.push_back(t);
        }
        av_packet_unref(pkt.get());
    }
    // Any negative code ends the loop, but only end of file means that all times were collected.
    if (rc != AVERROR_EOF) {
        *error = "reading its packets failed: " + av_error_text(rc);
        return false;
    }
    // Packets come in decoding order, so with B-frames the times may arrive as 0, 3, 1, 2; sorting
    // makes index n the nth frame shown.
    std::sort(f.frame_times.begin(), f.frame_times.end());
    *facts = std::move(f);
    return true;
}

}  // namespace qx_redact

#include "packet_index.h"

#include "input_file.h"
#include "shown_frames.h"

#include <algorithm>
#include <memory>

namespace {

// Codecs whose decoders show exactly one frame for every packet a container holds (one access
// unit, both fields of an interlaced frame included), or, for VP8 and VP9, as many as the frame
// headers say. Most other codecs are intra-only (their files need no index).
bool numbered_by_packets(AVCodecID codec) {
    switch (codec) {
        case AV_CODEC_ID_H264:
        case AV_CODEC_ID_HEVC:
        case AV_CODEC_ID_MPEG4:
        case AV_CODEC_ID_MPEG1VIDEO:
        case AV_CODEC_ID_MPEG2VIDEO:
        case AV_CODEC_ID_VP8:
        case AV_CODEC_ID_VP9: return true;
        default: return false;
    }
}

// The facts of one packet; a packet whose headers cannot be read, or that shows more than one
// frame, counts as corrupt.
packet_fact_st packet_fact(const AVPacket* pkt, AVCodecID codec) {
    packet_fact_st fact{pkt->pos, pkt->pts, pkt->flags};
    const int shown = shown_frames(codec, pkt->data, pkt->size);
    if (shown < 0 || shown > 1) fact.flags |= AV_PKT_FLAG_CORRUPT;
    fact.shown = shown == 1;
    return fact;
}

struct format_closer {
    void operator()(AVFormatContext* ic) const { avformat_close_input(&ic); }
};
using format_ptr = std::unique_ptr<AVFormatContext, format_closer>;

struct packet_freer {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};

int scan_interrupted(void* abort) { return static_cast<const std::atomic<int>*>(abort)->load(); }

}  // namespace

packet_table_st order_packets(const std::vector<packet_fact_st>& all, AVRational timeBase) {
    packet_table_st table;
    std::vector<packet_fact_st> packets;
    packets.reserve(all.size());
    for (const packet_fact_st& p : all)
        if (p.shown || (p.flags & AV_PKT_FLAG_CORRUPT)) packets.push_back(p);
    if (packets.empty()) {
        table.distrust = "no video packets";
        return table;
    }
    if (packets.size() > static_cast<size_t>(qx_frmVtr_ct::kMaxFrames)) {
        table.distrust = "more packets than an index holds";
        return table;
    }
    if (!(packets.front().flags & AV_PKT_FLAG_KEY)) {
        // The decoder drops or greys the frames before the first key frame.
        table.distrust = "the stream does not start with a key frame";
        return table;
    }
    for (const packet_fact_st& p : packets) {
        if (p.pts == AV_NOPTS_VALUE) {
            table.distrust = "a packet without a presentation time";
            return table;
        }
        if (p.flags & (AV_PKT_FLAG_DISCARD | AV_PKT_FLAG_CORRUPT)) {
            table.distrust = "a packet the decoder drops (discarded or corrupt)";
            return table;
        }
    }
    std::vector<packet_fact_st> shown(packets);
    std::stable_sort(shown.begin(), shown.end(),
                     [](const packet_fact_st& a, const packet_fact_st& b) { return a.pts < b.pts; });
    for (size_t i = 1; i < shown.size(); ++i)
        if (shown[i].pts == shown[i - 1].pts) {
            table.distrust = "two packets with one presentation time";
            return table;
        }
    // Frames shown before the first key frame (leading pictures of an open GOP at the start)
    // depend on frames the file does not hold: decoders drop them.
    if (shown.front().pts != packets.front().pts) {
        table.distrust = "frames shown before the first key frame";
        return table;
    }

    table.frames.reserve(shown.size());
    int64_t seekKey = 0;
    for (const packet_fact_st& p : shown) {
        const bool key = (p.flags & AV_PKT_FLAG_KEY) != 0;
        if (key) seekKey = av_rescale_q(p.pts, timeBase, AV_TIME_BASE_Q);
        table.frames.push_back(qx_frmEntry_st{key ? 1 : 0, p.pos, p.pts, seekKey});
    }
    return table;
}

std::string packet_view_distrust(const packet_scan_source_st& source, const AVInputFormat* format) {
    if (!numbered_by_packets(source.codec)) return "a codec whose packets may hold no frame or several";
    if (source.seekByBytes) return "an input sought by bytes";
    if (source.genpts) return "time stamps made up by the demuxer";
    if (format && (format->flags & (AVFMT_TS_DISCONT | AVFMT_NOTIMESTAMPS)))
        return "a container whose packets are cut by a parser";
    return {};
}

packet_table_st scan_packets(const packet_scan_source_st& source, const std::atomic<int>& abort) {
    packet_table_st table;
    table.distrust = packet_view_distrust(source, source.iformat);
    if (!table.distrust.empty()) return table;
    const input_name_st name = input_name(source.path);
    if (name.url) {
        table.distrust = "a network input";
        return table;
    }
    input_file_ct file;
    AVFormatContext* opened = avformat_alloc_context();
    if (!opened || file.open(name.path) < 0 || !file.io()) {
        avformat_free_context(opened);
        table.distrust = "the file cannot be opened again";
        return table;
    }
    opened->pb = file.io();
    opened->interrupt_callback.callback = scan_interrupted;
    opened->interrupt_callback.opaque = const_cast<std::atomic<int>*>(&abort);
    if (avformat_open_input(&opened, name.path.c_str(), source.iformat, nullptr) < 0) {
        table.distrust = "the file cannot be opened again";
        return table;  // avformat_open_input has freed the context
    }
    format_ptr ic(opened);
    table.distrust = packet_view_distrust(source, ic->iformat);
    if (!table.distrust.empty()) return table;
    if (source.streamIndex < 0 || source.streamIndex >= static_cast<int>(ic->nb_streams) ||
        ic->streams[source.streamIndex]->codecpar->codec_id != source.codec) {
        table.distrust = "the streams differ on a second open";
        return table;
    }
    for (unsigned i = 0; i < ic->nb_streams; ++i)
        ic->streams[i]->discard = static_cast<int>(i) == source.streamIndex ? AVDISCARD_DEFAULT : AVDISCARD_ALL;

    std::unique_ptr<AVPacket, packet_freer> pkt(av_packet_alloc());
    if (!pkt) {
        table.distrust = "no memory for a packet";
        return table;
    }
    std::vector<packet_fact_st> packets;
    int r = 0;
    while ((r = av_read_frame(ic.get(), pkt.get())) >= 0) {
        const bool ours = pkt->stream_index == source.streamIndex;
        if (ours) packets.push_back(packet_fact(pkt.get(), source.codec));
        av_packet_unref(pkt.get());
        // A packet without a pts decides the verdict: no need to read a long file to its end.
        if (ours && packets.back().shown && packets.back().pts == AV_NOPTS_VALUE)
            return order_packets(packets, source.timeBase);
    }
    if (abort.load()) {
        table.distrust = "stopped";
        return table;
    }
    if (r != AVERROR_EOF) {
        table.distrust = "a read error before the end of the file";
        return table;
    }
    return order_packets(packets, source.timeBase);
}

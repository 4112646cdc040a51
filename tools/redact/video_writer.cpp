/*
 * Encodes finished pictures as H.264 and interleaves them with packets copied from the input.
 * open() settles container and orientation, then opens encoder, streams and output file in that
 * order and writes the header. add() gives a picture its time and sends it through the encoder,
 * whose packets come back to write_video_packet(); that lets the copier catch up before each one
 * is written. finish() drains the encoder by the same path, copies what is left and writes the
 * trailer. The steps share one muxer context, so open() must succeed before add() or finish() is
 * called.
 */
#include "video_writer.h"

#include <algorithm>
#include <cstring>

#include "plane_frame.h"

namespace qx_redact {
namespace {

// The muxers that store a display matrix (the QuickTime family's track matrix).
bool keeps_display_matrix(const AVOutputFormat* f) {
    // Names are compared whole. A muxer missing from this list counts as having no place for the
    // matrix, so its pictures are turned upright rather than shown sideways.
    for (const char* name : {"mp4", "mov", "3gp", "3g2", "ipod", "ismv", "psp", "f4v"})
        if (!std::strcmp(f->name, name)) return true;
    return false;
}

// A trial start of the muxer on an H.264 stream, in memory: the muxers that do not list their
// codecs check them when they write their header.
bool muxer_starts_with_h264(const AVOutputFormat* format) {
    AVFormatContext* raw = nullptr;
    if (avformat_alloc_output_context2(&raw, format, nullptr, nullptr) < 0) return false;
    OutputContext oc(raw);
    AVStream* st = avformat_new_stream(oc.get(), nullptr);
    if (!st || avio_open_dyn_buf(&oc->pb) < 0) return false;
    // The header writer rejects a video stream without dimensions or codec, so the trial needs
    // plausible values; they reach no real output.
    st->codecpar->codec_type = AVMEDIA_TYPE_VIDEO;
    st->codecpar->codec_id = AV_CODEC_ID_H264;
    st->codecpar->width = 64;
    st->codecpar->height = 64;
    st->time_base = {1, 25};
    const bool ok = avformat_write_header(oc.get(), nullptr) >= 0;
    uint8_t* bytes = nullptr;
    avio_close_dyn_buf(oc->pb, &bytes);
    av_free(bytes);
    // Closing the dynamic buffer has freed the I/O context, so the pointer is cleared before the
    // owner of the muxer context cleans up.
    oc->pb = nullptr;
    return ok;
}

}  // namespace

std::string container_refusal(const std::string& path) {
    const AVOutputFormat* f = av_guess_format(nullptr, path.c_str(), nullptr);
    if (!f) return "no container is known for this extension (try .mp4, .mkv or .mov)";
    // 1 means yes and 0 no; a negative answer means the muxer cannot tell, and only then is the
    // trial start made.
    const int answer = avformat_query_codec(f, AV_CODEC_ID_H264, FF_COMPLIANCE_NORMAL);
    if (answer == 1 || (answer < 0 && muxer_starts_with_h264(f))) return {};
    return std::string("the ") + f->name + " container cannot hold H.264 video (try .mp4, .mkv or .mov)";
}

bool VideoWriter::open(const std::string& path, const WriteSettings& s, const SourceFacts& source,
                       std::string* error) {
    m_source = source;
    AVFormatContext* raw = nullptr;
    int rc = avformat_alloc_output_context2(&raw, nullptr, nullptr, path.c_str());
    if (rc < 0 || !raw) {
        *error = "no container for this name: " + av_error_text(rc);
        return false;
    }
    m_output.reset(raw);
    const AVOutputFormat* format = m_output->oformat;

    // A container without a place for the rotation gets the picture upright instead.
    const bool keep_matrix = source.has_display_matrix && keeps_display_matrix(format);
    const int turns = std::max(0, source.display_turns);
    // With one turn and 1080x1920 settings, mp4 with a matrix gives 0 written turns and swapped
    // sizes, so 1920x1080 is encoded; mkv gives 1 written turn and encodes 1080x1920. Two turns
    // kept in the matrix swap nothing, as 2 & 1 is 0.
    m_written_turns = keep_matrix ? 0 : turns;
    const bool swapped = (turns - m_written_turns) & 1;  // written as stored, shown turned a quarter

    VideoEncoding e;
    e.width = swapped ? s.height : s.width;
    e.height = swapped ? s.width : s.height;
    e.crf = s.crf;
    e.preset = s.preset;
    // Such containers want the H.264 parameter sets once in the stream's header data. The encoder
    // must know before it opens, and the stream parameters are copied from it only afterwards.
    e.global_header = (format->flags & AVFMT_GLOBALHEADER) != 0;
    e.colour = s.colour;
    if (!m_encoder.open(e, source, error)) return false;
    if (!m_encoder.note().empty()) m_notes.push_back("video: " + m_encoder.note());
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(source.pixel_format);
    if (d && d->comp[0].depth > 8 && !same_samples(source.pixel_format, m_encoder.pixel_format()))
        m_notes.push_back("video: its " + std::to_string(d->comp[0].depth) +
                          "-bit samples come from the decoder's 8-bit pictures, so finer steps are lost");

    m_video = avformat_new_stream(m_output.get(), nullptr);
    if (!m_video || avcodec_parameters_from_context(m_video->codecpar, m_encoder.context()) < 0) {
        *error = "out of memory";
        return false;
    }
    // Only a wish: writing the header may change the stream's time base, which is why
    // write_video_packet() reads it again for each packet.
    m_video->time_base = source.time_base;
    m_video->avg_frame_rate = source.frame_rate;
    if (source.has_display_matrix && !keep_matrix)
        m_notes.push_back(std::string("video: the rotation tag: the ") + format->name +
                          " container has no place for it" +
                          (source.display_turns > 0 ? "; the picture is written upright instead" : ""));
    if (keep_matrix && !set_stream_display_matrix(m_video, source.display_matrix)) {
        *error = "out of memory";
        return false;
    }
    // The muxer fixes its set of streams when the header is written, so the copier has to be
    // opened before that.
    if (!m_copier.open(s.input, source.video_stream, s.keep_audio, source.start_offset, m_output.get(), error))
        return false;
    m_notes.insert(m_notes.end(), m_copier.notes().begin(), m_copier.notes().end());

    // Opening for writing empties an existing file, so it waits until the encoder and the streams
    // are accepted. Formats with AVFMT_NOFILE do their own output and get no I/O context.
    if (!(format->flags & AVFMT_NOFILE) && (rc = avio_open(&m_output->pb, path.c_str(), AVIO_FLAG_WRITE)) < 0) {
        *error = "cannot write the file: " + av_error_text(rc);
        return false;
    }
    if ((rc = avformat_write_header(m_output.get(), nullptr)) < 0) {
        *error = "the " + std::string(format->name) + " container refused the streams: " + av_error_text(rc);
        return false;
    }
    m_started = true;
    return true;
}

int64_t VideoWriter::frame_time(int n) const {
    const std::vector<int64_t>& t = m_source.frame_times;
    if (static_cast<size_t>(n) < t.size()) return t[static_cast<size_t>(n)];
    // A frame the packet scan did not see a time for: timed at the average rate after the last.
    const int64_t step = std::max<int64_t>(1, av_rescale_q(1, av_inv_q(m_source.frame_rate), m_source.time_base));
    // With times 0, 40, 80 and a step of 40, frame 3 has extra 3 - 3 + 1 = 1 and lands on 120,
    // frame 4 on 160. With no times at all, frame 0 starts at 0.
    const int64_t base = t.empty() ? 0 : t.back();
    const int64_t extra = t.empty() ? n : n - static_cast<int64_t>(t.size()) + 1;
    return base + extra * step;
}

bool VideoWriter::write_video_packet(AVPacket* p, std::string* error) {
    av_packet_rescale_ts(p, m_encoder.context()->time_base, m_video->time_base);
    p->stream_index = m_video->index;
    // Packets are interleaved in decoding order, so the decoding time is preferred; with B-frames
    // the presentation time can lie further ahead.
    const int64_t t = p->dts != AV_NOPTS_VALUE ? p->dts : p->pts;
    if (t != AV_NOPTS_VALUE && !m_copier.copy_until(t * av_q2d(m_video->time_base), error)) return false;
    // This call takes over the packet's reference even when it fails, so the packet's data must
    // not be used afterwards.
    const int rc = av_interleaved_write_frame(m_output.get(), p);
    if (rc < 0) {
        *error = "writing the video failed: " + av_error_text(rc);
        return false;
    }
    return true;
}

bool VideoWriter::add(int n, AVFrame* picture, std::string* error) {
    // Time stamps must rise; a file with repeated ones gets the next tick.
    int64_t pts = frame_time(n) - av_rescale_q(m_source.start_offset, AV_TIME_BASE_Q, m_source.time_base);
    // The comparison is with the time last given out, so a shift carries on: 40, 40, 41 become 40,
    // 41, 42. INT64_MIN marks that no frame has come yet.
    if (m_last_pts != INT64_MIN && pts <= m_last_pts) pts = m_last_pts + 1;
    m_last_pts = pts;
    ++m_frames;
    return m_encoder.encode(
        picture, pts, [this](AVPacket* p, std::string* e) { return write_video_packet(p, e); }, error);
}

bool VideoWriter::finish(std::string* error) {
    if (!m_started) {
        *error = "nothing was started";
        return false;
    }
    if (!m_encoder.flush([this](AVPacket* p, std::string* e) { return write_video_packet(p, e); }, error))
        return false;
    if (!m_copier.copy_rest(error)) return false;
    int rc = av_write_trailer(m_output.get());
    // Cleared before the result is looked at, so a second finish() is refused even if the trailer
    // failed.
    m_started = false;
    if (rc < 0) {
        *error = "completing the file failed: " + av_error_text(rc);
        return false;
    }
    if (static_cast<size_t>(m_frames) > m_source.frame_times.size())
        m_notes.push_back("video: " + std::to_string(m_frames - static_cast<int>(m_source.frame_times.size())) +
                          " frames had no time stamp in INPUT and were timed at its average rate");
    // Buffered bytes are flushed here, so a full disk may show up only now; the result counts as
    // much as that of any write.
    if (m_output->pb && (rc = avio_closep(&m_output->pb)) < 0) {
        *error = "closing the file failed: " + av_error_text(rc);
        return false;
    }
    return true;
}

}  // namespace qx_redact

/*
 * Carries the input's streams other than the chosen video stream into the output. open() settles
 * for each stream whether it is copied as it is, encoded as AAC or left out, and keeps its output
 * index in m_map, where -1 means skipped. As open() adds streams, it must run before the output's
 * header is written, and the copying after. copy_until() moves packets up to a given time and
 * holds the first later one in m_pending for the next call, so the caller can keep pace with its
 * video. copy_rest() comes last: it drains the input and finishes the re-encoders.
 */
#include "stream_copier.h"

namespace qx_redact {
namespace {

// The time of a packet in seconds for pacing, or a negative value to write it at once.
double packet_seconds(const AVPacket* p, AVRational time_base) {
    // Decoding time comes first because muxers interleave by it. A packet with neither time gets
    // -1e300, which is below any limit of copy_until().
    const int64_t t = p->dts != AV_NOPTS_VALUE ? p->dts : p->pts;
    return t == AV_NOPTS_VALUE ? -1e300 : t * av_q2d(time_base);
}

}  // namespace

std::string stream_name(const AVStream* st) {
    const char* type = av_get_media_type_string(st->codecpar->codec_type);
    return "stream " + std::to_string(st->index) + " (" + (type ? type : "unknown") + ", " +
           avcodec_get_name(st->codecpar->codec_id) + ")";
}

bool StreamCopier::open(const std::string& input, int video_stream, bool keep_audio, int64_t start_offset,
                        AVFormatContext* output, std::string* error) {
    m_start_offset = start_offset;
    AVFormatContext* raw = nullptr;
    int rc = avformat_open_input(&raw, input.c_str(), nullptr, nullptr);
    if (rc < 0) {
        *error = input + ": cannot open it to copy its streams: " + av_error_text(rc);
        return false;
    }
    m_input.reset(raw);
    if ((rc = avformat_find_stream_info(m_input.get(), nullptr)) < 0) {
        *error = input + ": cannot read its stream descriptions: " + av_error_text(rc);
        return false;
    }
    m_output = output;
    m_pending.reset(av_packet_alloc());
    if (!m_pending) {
        *error = "out of memory";
        return false;
    }
    const std::string container = output->oformat->name;
    m_map.assign(m_input->nb_streams, -1);
    // An entry stays null for a stream that is copied or skipped; write_pending() picks its path
    // by that.
    m_reencoders.resize(m_input->nb_streams);
    for (unsigned i = 0; i < m_input->nb_streams; ++i) {
        AVStream* in = m_input->streams[i];
        const AVCodecParameters* par = in->codecpar;
        if (static_cast<int>(i) == video_stream || (par->codec_type == AVMEDIA_TYPE_AUDIO && !keep_audio)) {
            in->discard = AVDISCARD_ALL;
            continue;
        }
        // 0: the container cannot hold the codec; negative: the muxer does not say, so try.
        if (par->codec_id == AV_CODEC_ID_NONE ||
            avformat_query_codec(output->oformat, par->codec_id, FF_COMPLIANCE_NORMAL) == 0) {
            std::string why = container + " cannot hold it";
            // Only audio gets a second chance; if the encoder cannot be opened, its reason joins
            // the note and the stream is left out without failing the run.
            if (par->codec_type == AVMEDIA_TYPE_AUDIO && container_holds_aac(output->oformat)) {
                auto reencoder = std::make_unique<AudioReencoder>();
                std::string failure;
                if (reencoder->open(in, output, &failure)) {
                    m_notes.push_back(stream_name(in) + " encoded as AAC: " + why);
                    m_map[i] = reencoder->stream()->index;
                    m_reencoders[i] = std::move(reencoder);
                    ++m_copied;
                    continue;
                }
                why += ", nor encode it as AAC: " + failure;
            }
            m_notes.push_back(stream_name(in) + " left out: " + why);
            in->discard = AVDISCARD_ALL;
            continue;
        }
        AVStream* out = avformat_new_stream(output, nullptr);
        if (!out || avcodec_parameters_copy(out->codecpar, par) < 0) {
            *error = "out of memory";
            return false;
        }
        out->codecpar->codec_tag = 0;  // the container picks its own tag for the codec
        out->time_base = in->time_base;
        out->disposition = in->disposition;
        av_dict_copy(&out->metadata, in->metadata, 0);
        m_map[i] = out->index;
        ++m_copied;
    }
    return true;
}

bool StreamCopier::write_pending(std::string* error) {
    AVPacket* p = m_pending.get();
    const AVStream* in = m_input->streams[p->stream_index];
    // Cleared up front because both paths below use the packet up, even on failure: the first
    // unreferences it, and av_interleaved_write_frame() takes over its reference.
    m_has_pending = false;
    // The offset is in microseconds and the packet in its stream's ticks: 1.4 s becomes 126000 at
    // a time base of 1/90000.
    const int64_t shift = av_rescale_q(m_start_offset, AV_TIME_BASE_Q, in->time_base);
    if (p->pts != AV_NOPTS_VALUE) p->pts -= shift;
    if (p->dts != AV_NOPTS_VALUE) p->dts -= shift;
    if (AudioReencoder* r = m_reencoders[static_cast<size_t>(p->stream_index)].get()) {
        const bool ok = r->write(p, error);
        av_packet_unref(p);
        if (!ok) *error = "encoding " + stream_name(in) + " as AAC: " + *error;
        return ok;
    }
    AVStream* out = m_output->streams[m_map[static_cast<size_t>(p->stream_index)]];
    // Writing the header may have changed the output stream's time base, so it is read here for
    // each packet.
    av_packet_rescale_ts(p, in->time_base, out->time_base);
    p->stream_index = out->index;
    // The byte position belongs to the input file and means nothing in the output.
    p->pos = -1;
    const int rc = av_interleaved_write_frame(m_output, p);
    if (rc < 0) {
        *error = "writing " + stream_name(in) + " failed: " + av_error_text(rc);
        return false;
    }
    return true;
}

bool StreamCopier::copy_until(double seconds, std::string* error) {
    if (m_copied == 0) return true;
    while (!m_ended) {
        if (!m_has_pending) {
            const int rc = av_read_frame(m_input.get(), m_pending.get());
            if (rc == AVERROR_EOF) {
                m_ended = true;
                break;
            }
            if (rc < 0) {
                *error = std::string(m_input->url) + ": reading the streams to copy failed: " + av_error_text(rc);
                return false;
            }
            // Some demuxers add streams while reading, so an index can lie beyond the map built in
            // open().
            if (m_pending->stream_index < 0 || static_cast<size_t>(m_pending->stream_index) >= m_map.size() ||
                m_map[static_cast<size_t>(m_pending->stream_index)] < 0) {
                av_packet_unref(m_pending.get());
                continue;
            }
            m_has_pending = true;
        }
        const AVStream* in = m_input->streams[m_pending->stream_index];
        // Compares on the output's clock: with an offset of 1.4 s, a packet at 3.4 s counts as
        // about 2.0, so it is written for a limit of 2.5 and held for 1.5.
        if (packet_seconds(m_pending.get(), in->time_base) - m_start_offset / 1e6 > seconds) return true;
        if (!write_pending(error)) return false;
    }
    return true;
}

bool StreamCopier::copy_rest(std::string* error) {
    // No real packet time reaches 1e300, so this runs to the end of the input; only then can the
    // re-encoders be finished, as no more packets will come for them.
    if (!copy_until(1e300, error)) return false;
    for (size_t i = 0; i < m_reencoders.size(); ++i)
        if (m_reencoders[i] && !m_reencoders[i]->finish(error)) {
            *error = "encoding " + stream_name(m_input->streams[i]) + " as AAC: " + *error;
            return false;
        }
    return true;
}

}  // namespace qx_redact

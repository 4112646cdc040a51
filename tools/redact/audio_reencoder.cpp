/*
 * Turns one input audio stream into AAC packets in the output file. Samples pass from the decoder
 * through the resampler into a FIFO, which cuts them into the frame size the encoder wants, and
 * the finished packets go to the muxer. `open` comes first, then `write` for each packet, then
 * `finish` once, which empties the stages in that same order. `m_next_pts` is the one clock of the
 * output: set from the first decoded frame, then advanced by the samples encoded.
 */
#include "audio_reencoder.h"

namespace qx_redact {
namespace {

// In bits per second, for the whole stream whatever its number of channels.
constexpr int64_t kAacBitRate = 192000;
constexpr int kFallbackRate = 48000;

// The encoder's list ends with a zero, and a null list sets no limit. A listed rate such as 44100
// is kept, so nothing is resampled; an unlisted one such as 192000 becomes 48000.
int aac_rate(const AVCodec* aac, int rate) {
    if (!aac->supported_samplerates) return rate;
    for (const int* r = aac->supported_samplerates; *r; ++r)
        if (*r == rate) return rate;
    return kFallbackRate;
}

}  // namespace

// The query answers 0 for no and a negative number when the muxer cannot tell; both count as no.
bool container_holds_aac(const AVOutputFormat* format) {
    return avformat_query_codec(format, AV_CODEC_ID_AAC, FF_COMPLIANCE_NORMAL) == 1;
}

bool AudioReencoder::open(const AVStream* in, AVFormatContext* output, std::string* error) {
    m_in = in;
    m_output = output;
    const AVCodec* decoder = avcodec_find_decoder(in->codecpar->codec_id);
    const AVCodec* aac = avcodec_find_encoder(AV_CODEC_ID_AAC);
    if (!decoder || !aac) {
        *error = std::string("no ") + (decoder ? "AAC encoder" : "decoder for it") + " in this FFmpeg";
        return false;
    }
    m_decoder.reset(avcodec_alloc_context3(decoder));
    m_encoder.reset(avcodec_alloc_context3(aac));
    m_decoded.reset(av_frame_alloc());
    m_converted.reset(av_frame_alloc());
    m_chunk.reset(av_frame_alloc());
    m_packet.reset(av_packet_alloc());
    if (!m_decoder || !m_encoder || !m_decoded || !m_converted || !m_chunk || !m_packet ||
        avcodec_parameters_to_context(m_decoder.get(), in->codecpar) < 0) {
        *error = "out of memory";
        return false;
    }
    // Packets reach the decoder with the input stream's timestamps, so it has to know their unit.
    m_decoder->pkt_timebase = in->time_base;
    int rc = avcodec_open2(m_decoder.get(), decoder, nullptr);
    if (rc < 0) {
        *error = "its decoder refused it: " + av_error_text(rc);
        return false;
    }
    // Some streams give only a channel count. The encoder and the resampler below take their
    // layout from here, so a standard one is filled in first, for example stereo for 2 channels.
    if (m_decoder->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
        av_channel_layout_default(&m_decoder->ch_layout, m_decoder->ch_layout.nb_channels);

    AVCodecContext* e = m_encoder.get();
    // Planar float is the sample format that FFmpeg's own AAC encoder takes.
    e->sample_fmt = AV_SAMPLE_FMT_FLTP;
    e->sample_rate = aac_rate(aac, m_decoder->sample_rate);
    e->bit_rate = kAacBitRate;
    // One tick is one sample, which lets `encode_fifo` advance the clock by a plain sample count.
    e->time_base = {1, e->sample_rate};
    if (av_channel_layout_copy(&e->ch_layout, &m_decoder->ch_layout) < 0) {
        *error = "out of memory";
        return false;
    }
    // Has to be set before the encoder is opened: it then puts its configuration in the extradata,
    // which is copied into the stream below, instead of in the packets.
    if (output->oformat->flags & AVFMT_GLOBALHEADER) e->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if ((rc = avcodec_open2(e, aac, nullptr)) < 0) {
        *error = "the AAC encoder refused it: " + av_error_text(rc);
        return false;
    }
    // The comma expression hands the context to `m_resampler` before initialising it, so it is
    // freed even if `swr_init` fails.
    SwrContext* swr = nullptr;
    if (swr_alloc_set_opts2(&swr, &e->ch_layout, e->sample_fmt, e->sample_rate, &m_decoder->ch_layout,
                            m_decoder->sample_fmt, m_decoder->sample_rate, 0, nullptr) < 0 ||
        (m_resampler.reset(swr), swr_init(swr) < 0)) {
        *error = "no conversion of its samples for AAC";
        return false;
    }
    // `frame_size` is known only once the encoder is open. This is just the starting capacity; the
    // FIFO grows when more is written.
    m_fifo.reset(av_audio_fifo_alloc(e->sample_fmt, e->ch_layout.nb_channels, e->frame_size));
    m_out = avformat_new_stream(output, nullptr);
    if (!m_fifo || !m_out || avcodec_parameters_from_context(m_out->codecpar, e) < 0) {
        *error = "out of memory";
        return false;
    }
    // Only a proposal: the muxer may choose another time base when it writes the header, so
    // `drain_encoder` rescales to whatever the stream then has.
    m_out->time_base = e->time_base;
    m_out->disposition = in->disposition;
    av_dict_copy(&m_out->metadata, in->metadata, 0);
    return true;
}

// A null `packet` tells the decoder to give up its last frames, which is how `finish` uses this.
// End of file from the send means it was already flushed.
bool AudioReencoder::write(const AVPacket* packet, std::string* error) {
    int rc = avcodec_send_packet(m_decoder.get(), packet);
    if (rc < 0 && rc != AVERROR_EOF) {
        // A damaged packet costs its samples, not the run.
        if (rc == AVERROR_INVALIDDATA) return true;
        *error = "decoding failed: " + av_error_text(rc);
        return false;
    }
    // One packet may give no frame or several; reading until the decoder asks for more makes room
    // for the next packet.
    while ((rc = avcodec_receive_frame(m_decoder.get(), m_decoded.get())) >= 0) {
        const bool ok = convert(m_decoded.get(), error);
        av_frame_unref(m_decoded.get());
        if (!ok) return false;
    }
    if (rc != AVERROR(EAGAIN) && rc != AVERROR_EOF && rc != AVERROR_INVALIDDATA) {
        *error = "decoding failed: " + av_error_text(rc);
        return false;
    }
    // Only full frames are encoded here; the remainder waits in the FIFO for later packets or for
    // `finish`.
    return encode_fifo(false, error);
}

bool AudioReencoder::convert(const AVFrame* decoded, std::string* error) {
    // Runs for the first frame only. A start of 2 s in a 1/90000 time base, 180000, becomes 96000
    // at 48 kHz; without a timestamp the audio starts at 0.
    if (m_next_pts == AV_NOPTS_VALUE) {
        const int64_t t = decoded ? decoded->best_effort_timestamp : AV_NOPTS_VALUE;
        m_next_pts = t == AV_NOPTS_VALUE ? 0 : av_rescale_q(t, m_in->time_base, m_encoder->time_base);
    }
    // The frame is left without buffers and with only its format, rate and layout set, so
    // `swr_convert_frame` allocates room for the samples itself. A null `decoded` makes it give
    // out what it still holds.
    AVFrame* out = m_converted.get();
    av_frame_unref(out);
    out->format = m_encoder->sample_fmt;
    out->sample_rate = m_encoder->sample_rate;
    if (av_channel_layout_copy(&out->ch_layout, &m_encoder->ch_layout) < 0) {
        *error = "out of memory";
        return false;
    }
    const int rc = swr_convert_frame(m_resampler.get(), out, decoded);
    if (rc < 0) {
        *error = "converting the samples failed: " + av_error_text(rc);
        return false;
    }
    // The resampler may keep all its input for later and return no samples, which is no error.
    if (out->nb_samples > 0 &&
        av_audio_fifo_write(m_fifo.get(), reinterpret_cast<void**>(out->extended_data), out->nb_samples) < 0) {
        *error = "out of memory";
        return false;
    }
    return true;
}

// With frames of 1024 and 2500 samples waiting, two chunks are sent and 452 stay; `all` sends
// those as a short third chunk, which is allowed only as the last frame.
bool AudioReencoder::encode_fifo(bool all, std::string* error) {
    const int size = m_encoder->frame_size;
    while (av_audio_fifo_size(m_fifo.get()) >= size || (all && av_audio_fifo_size(m_fifo.get()) > 0)) {
        AVFrame* chunk = m_chunk.get();
        // The encoder may still hold a reference to the previous chunk's buffer, so each chunk
        // gets a new one.
        av_frame_unref(chunk);
        chunk->nb_samples = std::min(size, av_audio_fifo_size(m_fifo.get()));
        chunk->format = m_encoder->sample_fmt;
        chunk->sample_rate = m_encoder->sample_rate;
        if (av_channel_layout_copy(&chunk->ch_layout, &m_encoder->ch_layout) < 0 ||
            av_frame_get_buffer(chunk, 0) < 0 ||
            av_audio_fifo_read(m_fifo.get(), reinterpret_cast<void**>(chunk->extended_data), chunk->nb_samples) < 0) {
            *error = "out of memory";
            return false;
        }
        chunk->pts = m_next_pts;
        m_next_pts += chunk->nb_samples;
        const int rc = avcodec_send_frame(m_encoder.get(), chunk);
        if (rc < 0) {
            *error = "the AAC encoder failed: " + av_error_text(rc);
            return false;
        }
        // Packets are taken out after each chunk so that the encoder can accept the next.
        if (!drain_encoder(error)) return false;
    }
    return true;
}

// Stops when the encoder wants more input (EAGAIN) or is fully flushed (end of file); both are
// success. The muxer takes over the packet's data and leaves `m_packet` blank for the next round.
bool AudioReencoder::drain_encoder(std::string* error) {
    int rc;
    while ((rc = avcodec_receive_packet(m_encoder.get(), m_packet.get())) >= 0) {
        av_packet_rescale_ts(m_packet.get(), m_encoder->time_base, m_out->time_base);
        m_packet->stream_index = m_out->index;
        if ((rc = av_interleaved_write_frame(m_output, m_packet.get())) < 0) {
            *error = "writing it failed: " + av_error_text(rc);
            return false;
        }
    }
    if (rc != AVERROR(EAGAIN) && rc != AVERROR_EOF) {
        *error = "the AAC encoder failed: " + av_error_text(rc);
        return false;
    }
    return true;
}

bool AudioReencoder::finish(std::string* error) {
    if (!write(nullptr, error)) return false;  // the decoder's last frames
    // If no frame was ever decoded, the resampler has nothing to give and is skipped.
    if (m_next_pts != AV_NOPTS_VALUE && !convert(nullptr, error)) return false;  // the resampler's
    if (!encode_fifo(true, error)) return false;
    // A null frame starts the encoder's flush, so nothing can be encoded after this.
    const int rc = avcodec_send_frame(m_encoder.get(), nullptr);
    if (rc < 0 && rc != AVERROR_EOF) {
        *error = "the AAC encoder failed: " + av_error_text(rc);
        return false;
    }
    return drain_encoder(error);
}

}  // namespace qx_redact

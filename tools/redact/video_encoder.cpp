/*
 * Encodes pictures as H.264 through libx264 and hands the packets to a sink. open chooses the
 * sample format and colour tags and has to succeed before encode or flush is called. encode sends
 * one picture and flush sends the end mark; both then use drain to take out the packets that are
 * ready. A packet can therefore come out later than the call that sent its picture, and the last
 * ones may come only from flush.
 */
#include "video_encoder.h"

#include "plane_colour.h"

namespace qx_redact {
namespace {

constexpr int kX264MaxDepth = 10;

}  // namespace

bool source_is_rgb(AVPixelFormat input) {
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(input);
    return d && d->nb_components >= 3 && (d->flags & (AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_PAL));
}

AVPixelFormat output_pixel_format(AVPixelFormat input, std::string* note) {
    note->clear();
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(input);
    if (!d) return AV_PIX_FMT_YUV420P;
    const int depth = d->comp[0].depth;
    const bool deep = depth > 8;
    if (depth > kX264MaxDepth)
        *note = std::to_string(depth) + "-bit samples written with 10 bits (x264 goes no deeper)";
    // Grey with alpha has two components, so it is written as plain grey too.
    if (d->nb_components < 3) return deep ? AV_PIX_FMT_GRAY10LE : AV_PIX_FMT_GRAY8;
    if (source_is_rgb(input)) {
        *note = std::string(d->name) + " video written as YUV 4:4:4 (x264 encodes YUV)";
        return deep ? AV_PIX_FMT_YUV444P10LE : AV_PIX_FMT_YUV444P;
    }
    // The log2 values are the chroma shifts across and down: 0 and 0 is 4:4:4, 1 and 0 is 4:2:2, 1
    // and 1 is 4:2:0. Others, such as 4:1:1 with 2 and 0, become 4:2:0 with a note.
    if (d->log2_chroma_w == 0 && d->log2_chroma_h == 0) return deep ? AV_PIX_FMT_YUV444P10LE : AV_PIX_FMT_YUV444P;
    if (d->log2_chroma_w == 1 && d->log2_chroma_h == 0) return deep ? AV_PIX_FMT_YUV422P10LE : AV_PIX_FMT_YUV422P;
    if (!(d->log2_chroma_w == 1 && d->log2_chroma_h == 1))
        *note = std::string(d->name) + " chroma written as 4:2:0 (x264 has no such layout)";
    return deep ? AV_PIX_FMT_YUV420P10LE : AV_PIX_FMT_YUV420P;
}

bool VideoEncoder::open(const VideoEncoding& e, const SourceFacts& s, std::string* error) {
    const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
    if (!codec) {
        *error = "this FFmpeg has no libx264 encoder";
        return false;
    }
    m_codec.reset(avcodec_alloc_context3(codec));
    m_packet.reset(av_packet_alloc());
    if (!m_codec || !m_packet) {
        *error = "out of memory";
        return false;
    }
    AVCodecContext* c = m_codec.get();
    c->width = e.width;
    c->height = e.height;
    c->pix_fmt = output_pixel_format(s.pixel_format, &m_note);
    c->time_base = s.time_base;
    c->framerate = s.frame_rate;
    // A YUVJ input gets a plain YUV output format, so this tag is what carries its full range on.
    c->color_range = full_range(s) ? AVCOL_RANGE_JPEG : s.color_range;
    c->color_primaries = s.color_primaries;
    c->color_trc = s.color_trc;
    c->colorspace = s.color_space;
    if (source_is_rgb(s.pixel_format)) {
        // RGB input is written as YUV made by the tool's own conversion: the tags say which (the
        // SWS_CS_ matrices are numbered as the colour spaces they stand for).
        c->colorspace = static_cast<AVColorSpace>(e.colour.matrix);
        c->color_range = e.colour.full_range ? AVCOL_RANGE_JPEG : AVCOL_RANGE_MPEG;
    }
    c->chroma_sample_location = s.chroma_location;
    if (e.global_header) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    AVDictionary* options = nullptr;
    av_dict_set(&options, "preset", e.preset.c_str(), 0);
    av_dict_set_int(&options, "crf", e.crf, 0);
    const int rc = avcodec_open2(c, codec, &options);
    // avcodec_open2 leaves the options it did not use in the dictionary, so it is freed before the
    // result is looked at.
    av_dict_free(&options);
    if (rc < 0) {
        *error = "libx264 refused the settings: " + av_error_text(rc);
        return false;
    }

    return true;
}

bool VideoEncoder::encode(AVFrame* picture, int64_t pts, const PacketSink& sink, std::string* error) {
    picture->pts = pts;
    const int rc = avcodec_send_frame(m_codec.get(), picture);
    if (rc < 0) {
        *error = "libx264 did not take the frame: " + av_error_text(rc);
        return false;
    }
    return drain(sink, error);
}

bool VideoEncoder::flush(const PacketSink& sink, std::string* error) {
    // A null frame tells the encoder that no more pictures follow. AVERROR_EOF means it was told
    // before, so a second flush is no error.
    const int rc = avcodec_send_frame(m_codec.get(), nullptr);
    if (rc < 0 && rc != AVERROR_EOF) {
        *error = "libx264 did not finish: " + av_error_text(rc);
        return false;
    }
    return drain(sink, error);
}

bool VideoEncoder::drain(const PacketSink& sink, std::string* error) {
    for (;;) {
        const int rc = avcodec_receive_packet(m_codec.get(), m_packet.get());
        // EAGAIN means the encoder wants another picture first, AVERROR_EOF that it is empty after
        // a flush; both end the loop normally.
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return true;
        if (rc < 0) {
            *error = "libx264 failed: " + av_error_text(rc);
            return false;
        }
        const bool ok = sink(m_packet.get(), error);
        // The one packet is reused for each round, so its data is released even when the sink
        // failed. A sink that keeps the data needs its own reference.
        av_packet_unref(m_packet.get());
        if (!ok) return false;
    }
}

}  // namespace qx_redact

// The FFmpeg headers the writer side of qx-redact uses, owners for FFmpeg's objects, and the one
// place for version checks (built against FFmpeg 5.1): a newer release only touches this file.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#if LIBAVCODEC_VERSION_MAJOR < 59 || LIBAVFORMAT_VERSION_MAJOR < 59
#error "FFmpeg 5.1 or newer is required"
#endif

namespace qx_redact {

struct InputContextFree {
    void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
struct OutputContextFree {
    void operator()(AVFormatContext* c) const {
        if (c && c->pb && !(c->oformat->flags & AVFMT_NOFILE)) avio_closep(&c->pb);
        avformat_free_context(c);
    }
};
struct CodecContextFree {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameFree {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketFree {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct ScalerFree {
    void operator()(SwsContext* s) const { sws_freeContext(s); }
};

using InputContext = std::unique_ptr<AVFormatContext, InputContextFree>;
using OutputContext = std::unique_ptr<AVFormatContext, OutputContextFree>;
using CodecContext = std::unique_ptr<AVCodecContext, CodecContextFree>;
using FramePtr = std::unique_ptr<AVFrame, FrameFree>;
using PacketPtr = std::unique_ptr<AVPacket, PacketFree>;
using ScalerPtr = std::unique_ptr<SwsContext, ScalerFree>;

// FFmpeg's text for an error code.
inline std::string av_error_text(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// The 3x3 display matrix of a stream (nine 32-bit words), or null. FFmpeg 6.1 moved stream side
// data into the codec parameters.
inline const int32_t* stream_display_matrix(const AVStream* st) {
#if LIBAVFORMAT_VERSION_INT >= AV_VERSION_INT(60, 15, 100)
    const AVPacketSideData* sd = av_packet_side_data_get(st->codecpar->coded_side_data,
                                                         st->codecpar->nb_coded_side_data, AV_PKT_DATA_DISPLAYMATRIX);
    return sd && sd->size >= 36 ? reinterpret_cast<const int32_t*>(sd->data) : nullptr;
#else
    size_t size = 0;
    const uint8_t* data = av_stream_get_side_data(st, AV_PKT_DATA_DISPLAYMATRIX, &size);
    return data && size >= 36 ? reinterpret_cast<const int32_t*>(data) : nullptr;
#endif
}

// Gives `st` the display matrix `matrix` (nine words). False without memory.
inline bool set_stream_display_matrix(AVStream* st, const int32_t* matrix) {
#if LIBAVFORMAT_VERSION_INT >= AV_VERSION_INT(60, 15, 100)
    AVPacketSideData* sd = av_packet_side_data_new(&st->codecpar->coded_side_data, &st->codecpar->nb_coded_side_data,
                                                   AV_PKT_DATA_DISPLAYMATRIX, 36, 0);
    if (!sd) return false;
    std::memcpy(sd->data, matrix, 36);
    return true;
#else
    uint8_t* data = av_stream_new_side_data(st, AV_PKT_DATA_DISPLAYMATRIX, 36);
    if (!data) return false;
    std::memcpy(data, matrix, 36);
    return true;
#endif
}

}  // namespace qx_redact

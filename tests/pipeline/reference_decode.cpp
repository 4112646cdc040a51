/*
 * Decodes the best video stream of a file from start to end with FFmpeg's own libraries and passes
 * each frame to a callback. On top of that, the frame codes are made by converting every frame to
 * packed BGR and reading the number drawn in it. FFmpeg objects are held by unique_ptr with
 * matching deleters, so an exception from a failed step or from a callback frees them. A frame is
 * lent to the callback only for the length of the call.
 */
#include "reference_decode.h"

#include "ffmpeg.h"

#include <qx_test/media.h>

#include <memory>
#include <stdexcept>

namespace qx_test {
namespace {

struct input_deleter {
    void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
struct codec_deleter {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct frame_deleter {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct packet_deleter {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct sws_deleter {
    void operator()(SwsContext* s) const { sws_freeContext(s); }
};

}  // namespace

void decode_every_frame(const std::string& path, int threads, const std::function<void(const AVStream*)>& onStream,
                        const std::function<void(const AVFrame*)>& onFrame) {
    // avformat_open_input frees the context itself when it fails, so ownership is taken only after
    // success.
    AVFormatContext* raw = nullptr;
    if (avformat_open_input(&raw, path.c_str(), nullptr, nullptr) < 0) throw std::runtime_error("cannot open " + path);
    std::unique_ptr<AVFormatContext, input_deleter> ic(raw);
    if (avformat_find_stream_info(ic.get(), nullptr) < 0) throw std::runtime_error("no stream info: " + path);
    const int vs = av_find_best_stream(ic.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (vs < 0) throw std::runtime_error("no video in " + path);
    // Called before the decoder is opened, so a caller may have seen the stream and still get an
    // exception.
    onStream(ic->streams[vs]);
    const AVCodec* codec = avcodec_find_decoder(ic->streams[vs]->codecpar->codec_id);
    std::unique_ptr<AVCodecContext, codec_deleter> dec(avcodec_alloc_context3(codec));
    avcodec_parameters_to_context(dec.get(), ic->streams[vs]->codecpar);
    dec->pkt_timebase = ic->streams[vs]->time_base;
    dec->thread_count = threads;
    if (avcodec_open2(dec.get(), codec, nullptr) < 0) throw std::runtime_error("cannot decode " + path);

    std::unique_ptr<AVFrame, frame_deleter> frame(av_frame_alloc());
    std::unique_ptr<AVPacket, packet_deleter> pkt(av_packet_alloc());
    // Takes out all frames that are ready; any nonzero result, be it "needs more input", the end
    // or an error, ends the loop.
    auto drain = [&] {
        while (avcodec_receive_frame(dec.get(), frame.get()) == 0) {
            onFrame(frame.get());
            av_frame_unref(frame.get());
        }
    };
    while (av_read_frame(ic.get(), pkt.get()) >= 0) {
        // A packet refused with EAGAIN was not consumed: the frames in the way are drained and the
        // same packet is sent again.
        if (pkt->stream_index == vs) {
            while (avcodec_send_packet(dec.get(), pkt.get()) == AVERROR(EAGAIN)) drain();
            drain();
        }
        // Also reached for packets of other streams, which would leak their data otherwise.
        av_packet_unref(pkt.get());
    }
    // A null packet tells the decoder that the input has ended. It then gives out the frames it
    // held back for reordering, which would otherwise be missing at the end.
    avcodec_send_packet(dec.get(), nullptr);
    drain();
}

std::vector<int> reference_frame_codes(const std::string& path) {
    std::unique_ptr<SwsContext, sws_deleter> sws;
    std::vector<std::uint8_t> bgr;
    std::vector<int> codes;
    decode_every_frame(
        path, 1, [](const AVStream*) {},
        [&](const AVFrame* frame) {
            const int w = frame->width, h = frame->height, stride = 3 * w;
            // The old context is released into the call, which returns it when size and format are
            // unchanged, or frees it and makes a new one. Keeping it in `sws` during the call
            // would free it twice.
            sws.reset(sws_getCachedContext(sws.release(), w, h, static_cast<AVPixelFormat>(frame->format), w, h,
                                           AV_PIX_FMT_BGR24, SWS_BICUBIC, nullptr, nullptr, nullptr));
            // Rows are packed without padding: 320 pixels make a stride of 960, and 240 rows
            // 230400 bytes.
            bgr.resize(static_cast<size_t>(stride) * h);
            std::uint8_t* dst[4] = {bgr.data()};
            int dstStride[4] = {stride};
            sws_scale(sws.get(), frame->data, frame->linesize, 0, h, dst, dstStride);
            codes.push_back(media::read_frame_number(bgr.data(), w, h, stride));
        });
    return codes;
}

}  // namespace qx_test

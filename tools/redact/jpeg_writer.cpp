/*
 * Encodes one picture as a JPEG in memory with FFmpeg's MJPEG encoder and then writes the single
 * packet to a file. The encoder is set up first, the packed BGR rows are converted into the planes
 * of its frame, and one send, flush and receive yields the whole image. The file is opened only
 * after that, so a failed encoding neither creates nor truncates anything at the path. The FFmpeg
 * objects sit in owning pointers, so every early return releases them.
 */
#include "jpeg_writer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "ffmpeg_api.h"

namespace qx_redact {
namespace {

constexpr int kJpegQuality = 3;  // MJPEG quantiser scale, 2 (best) to 31: sharp enough to read frame numbers

// Used on the early returns, where the result of closing no longer matters; unique_ptr does not
// call it for a null file.
struct FileClose {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

bool write_jpeg(const std::string& path, const BgrImage& image, std::string* error) {
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MJPEG);
    if (!codec) {
        *error = path + ": this FFmpeg has no JPEG encoder";
        return false;
    }
    CodecContext c(avcodec_alloc_context3(codec));
    FramePtr frame(av_frame_alloc());
    PacketPtr packet(av_packet_alloc());
    if (!c || !frame || !packet) {
        *error = path + ": out of memory";
        return false;
    }
    // Size, sample format and quality have to be in place before avcodec_open2, which sets the
    // encoder up from them.
    c->width = image.width;
    c->height = image.height;
    c->pix_fmt = AV_PIX_FMT_YUVJ444P;  // full-range samples, no chroma loss on the drawn boxes
    c->time_base = {1, 1};
    c->flags |= AV_CODEC_FLAG_QSCALE;
    // With the QSCALE flag the encoder works at a fixed quantiser given in lambda units, 118 to a
    // step, so 3 becomes 354. The frame is given the same value below.
    c->global_quality = FF_QP2LAMBDA * kJpegQuality;
    int rc = avcodec_open2(c.get(), codec, nullptr);
    frame->format = c->pix_fmt;
    frame->width = image.width;
    frame->height = image.height;
    if (rc < 0 || av_frame_get_buffer(frame.get(), 0) < 0) {
        *error = path + ": the JPEG encoder refused the picture: " + av_error_text(rc);
        return false;
    }
    ScalerPtr scaler(sws_getContext(image.width, image.height, AV_PIX_FMT_BGR24, image.width, image.height,
                                    c->pix_fmt, SWS_BILINEAR, nullptr, nullptr, nullptr));
    if (!scaler) {
        *error = path + ": no conversion to JPEG samples";
        return false;
    }
    // Packed BGR has a single plane, so one pointer and one stride describe the whole source.
    const uint8_t* src[1] = {image.pixels.data()};
    const int stride[1] = {static_cast<int>(image.stride())};
    sws_scale(scaler.get(), src, stride, 0, image.height, frame->data, frame->linesize);
    frame->quality = c->global_quality;
    frame->pts = 0;
    // The null frame marks the end of the input, so the encoder hands out the picture at once
    // instead of asking for more frames.
    if ((rc = avcodec_send_frame(c.get(), frame.get())) < 0 || (rc = avcodec_send_frame(c.get(), nullptr)) < 0 ||
        (rc = avcodec_receive_packet(c.get(), packet.get())) < 0) {
        *error = path + ": encoding the JPEG failed: " + av_error_text(rc);
        return false;
    }
    std::unique_ptr<std::FILE, FileClose> file(std::fopen(path.c_str(), "wb"));
    if (!file || std::fwrite(packet->data, 1, static_cast<size_t>(packet->size), file.get()) !=
                     static_cast<size_t>(packet->size)) {
        *error = path + ": cannot write: " + std::strerror(errno);
        return false;
    }
    // Closed by hand because buffered bytes may reach the disk only now, and a full disk would
    // then show here alone. release() gives up ownership first, so the file is not closed twice.
    if (std::fclose(file.release()) != 0) {
        *error = path + ": cannot write: " + std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace qx_redact

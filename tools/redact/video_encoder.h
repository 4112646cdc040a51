// The H.264 encoder of the writer: pictures in the YUV form chosen for the output (the input's
// chroma layout and, up to x264's 10 bits, its depth; its colour tags) encoded by libx264 with
// --crf and --preset. Used by one thread at a time (the writer's).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "plane_colour.h"
#include "ffmpeg_api.h"
#include "source_facts.h"

namespace qx_redact {

struct VideoEncoding {
    int width = 0;   // stored size of the pictures (even)
    int height = 0;
    int crf = 18;
    std::string preset = "medium";
    bool global_header = false;  // the container wants the parameter sets in its header
    PlaneColour colour;          // how the tool turns pictures into samples, for RGB input
};

// The output's sample format for an input in `input`: the same chroma layout and, where x264
// allows it, the same depth (else the nearest it has); `note` says what changed, or is empty.
AVPixelFormat output_pixel_format(AVPixelFormat input, std::string* note);
// Input in RGB (or a palette): x264 gets it as YUV 4:4:4 that the tool converts.
bool source_is_rgb(AVPixelFormat input);

class VideoEncoder {
public:
    // Receives each finished packet (pts and dts in the encoder's time base).
    using PacketSink = std::function<bool(AVPacket* packet, std::string* error)>;

    // Opens libx264 for `encoding` with the time base, rate and colour tags of `source`.
    bool open(const VideoEncoding& encoding, const SourceFacts& source, std::string* error);

    // Encodes `picture` (of the size and pixel_format() opened) at `pts`; libx264 copies it, so
    // the caller may change it once this returns.
    bool encode(AVFrame* picture, int64_t pts, const PacketSink& sink, std::string* error);
    // Drains the frames the encoder still holds.
    bool flush(const PacketSink& sink, std::string* error);

    const AVCodecContext* context() const { return m_codec.get(); }
    AVPixelFormat pixel_format() const { return m_codec->pix_fmt; }
    const std::string& note() const { return m_note; }

private:
    bool drain(const PacketSink& sink, std::string* error);

    CodecContext m_codec;
    PacketPtr m_packet;
    std::string m_note;  // what the output could not keep of the input's sample format
};

}  // namespace qx_redact

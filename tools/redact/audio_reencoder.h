// An audio stream whose codec OUTPUT's container cannot hold, decoded and encoded again as AAC
// (the samples resampled only when AAC cannot take their rate), its first time kept so that it
// stays in step with the video. Used by one thread at a time (the writer's).
#pragma once

#include <string>

#include "ffmpeg_api.h"

extern "C" {
#include <libavutil/audio_fifo.h>
#include <libswresample/swresample.h>
}

namespace qx_redact {

struct ResamplerFree {
    void operator()(SwrContext* s) const { swr_free(&s); }
};
struct AudioFifoFree {
    void operator()(AVAudioFifo* f) const { av_audio_fifo_free(f); }
};

// Whether the container can hold AAC, the codec audio is turned into when it cannot hold its own.
bool container_holds_aac(const AVOutputFormat* format);

class AudioReencoder {
public:
    // Adds the AAC stream for `in` to `output` (not yet started). False with a reason.
    bool open(const AVStream* in, AVFormatContext* output, std::string* error);

    // Decodes `packet` (in the input stream's time base) and writes the AAC packets it completes.
    bool write(const AVPacket* packet, std::string* error);
    // Writes what the decoder, the resampler and the encoder still hold.
    bool finish(std::string* error);

    const AVStream* stream() const { return m_out; }

private:
    bool convert(const AVFrame* decoded, std::string* error);
    bool encode_fifo(bool all, std::string* error);
    bool drain_encoder(std::string* error);

    AVFormatContext* m_output = nullptr;  // owned by the writer
    AVStream* m_out = nullptr;            // owned by m_output
    const AVStream* m_in = nullptr;
    CodecContext m_decoder;
    CodecContext m_encoder;
    std::unique_ptr<SwrContext, ResamplerFree> m_resampler;
    std::unique_ptr<AVAudioFifo, AudioFifoFree> m_fifo;
    FramePtr m_decoded;
    FramePtr m_converted;
    FramePtr m_chunk;
    PacketPtr m_packet;
    int64_t m_next_pts = AV_NOPTS_VALUE;  // of the next sample handed to the encoder, 1/rate
};

}  // namespace qx_redact

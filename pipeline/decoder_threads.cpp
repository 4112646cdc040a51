#include "decoder_threads.h"

namespace {

// Decoding a frame costs enough that frames at once pay on any picture (measured on 320x240 HEVC:
// random requests 1.3x and reading in sequence 3x faster with them).
bool heavy_decoder(AVCodecID id) { return id == AV_CODEC_ID_HEVC; }

}  // namespace

int decoder_thread_type(const AVCodec* codec, int width, int height) {
    const AVCodecDescriptor* d = avcodec_descriptor_get(codec->id);
    const bool intraOnly = d && (d->props & AV_CODEC_PROP_INTRA_ONLY);
    const bool small = int64_t(width) * height < kFrameThreadPixels && !heavy_decoder(codec->id);
    return intraOnly || small ? FF_THREAD_SLICE : FF_THREAD_FRAME | FF_THREAD_SLICE;
}

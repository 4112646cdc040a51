#include "decoder_threads.h"

int decoder_thread_type(const AVCodec* codec, int width, int height) {
    const AVCodecDescriptor* d = avcodec_descriptor_get(codec->id);
    const bool intraOnly = d && (d->props & AV_CODEC_PROP_INTRA_ONLY);
    const bool small = int64_t(width) * height < kFrameThreadPixels;
    return intraOnly || small ? FF_THREAD_SLICE : FF_THREAD_FRAME | FF_THREAD_SLICE;
}

// Options no record knows go to FFmpeg: the codec, format, scaler and resampler dictionaries, and
// the per-stream selection of codec options when decoders are opened.
#include "cmdutils.h"

#include <qx/support/message_box.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>

namespace {

// A routable option of the class: one that is a parameter of something (constants are not).
const AVOption* find_class_option(const AVClass* c, const char* name, int opt_flags, int search_flags) {
    const AVOption* o = av_opt_find(&c, name, nullptr, opt_flags, search_flags);
    return o && o->flags ? o : nullptr;
}

// The lookups pass the address of a class pointer instead of a real context, which requires
// AV_OPT_SEARCH_FAKE_OBJ. Searching the children also finds private options of single codecs and
// formats.
constexpr int kSearchAll = AV_OPT_SEARCH_CHILDREN | AV_OPT_SEARCH_FAKE_OBJ;

// Flag options given as "+x" or "-x" add to or take from what is already set.
int dict_flags(const AVOption* o, const char* value) {
    // With "nobuffer" already stored, "+genpts" gives "nobuffer+genpts"; without the append flag
    // the new text would replace the old.
    return o->type == AV_OPT_TYPE_FLAGS && (value[0] == '-' || value[0] == '+') ? AV_DICT_APPEND : 0;
}

// 0 doubles as "no media prefix", and opt_default tests it that way.
int media_param_flag(char letter) {
    switch (letter) {
    case 'v':
        return AV_OPT_FLAG_VIDEO_PARAM;
    case 'a':
        return AV_OPT_FLAG_AUDIO_PARAM;
    case 's':
        return AV_OPT_FLAG_SUBTITLE_PARAM;
    default:
        return 0;
    }
}

bool is_swscale_geometry(const char* name) {
    for (const char* refused : {"srcw", "srch", "dstw", "dsth", "src_format", "dst_format"})
        if (std::strcmp(name, refused) == 0)
            return true;
    return false;
}

struct sws_release {
    void operator()(SwsContext* c) const { sws_freeContext(c); }
};
// swr_free wants the address of a pointer. That of the parameter will do, since the unique_ptr
// gives up its own pointer anyway.
struct swr_release {
    void operator()(SwrContext* c) const { swr_free(&c); }
};

}  // namespace

// The order of the lookups matters. An option known to both the codec and the format class is
// stored for both, while the scaler and then the resampler are asked only when neither knows it.
int cmdutils::opt_default(const char* opt, const char* arg) {
    if (std::strcmp(opt, "debug") == 0 || std::strcmp(opt, "fdebug") == 0)
        av_log_set_level(AV_LOG_DEBUG);

    // The stream specifier is cut off for the lookup only: "b:v" is searched as "b" but stored as
    // "b:v", because filter_codec_opts needs the specifier later to select streams.
    const std::string stripped(opt, std::min<size_t>(std::strcspn(opt, ":"), 127));
    bool consumed = false;

    const AVOption* o = find_class_option(avcodec_get_class(), stripped.c_str(), 0, kSearchAll);
    // Second try for names with a media letter in front: 'v' plus a codec option that is a video
    // parameter. The letter stays in the stored key and is removed per stream by
    // filter_codec_opts.
    if (!o && media_param_flag(opt[0]))
        o = find_class_option(avcodec_get_class(), stripped.c_str() + 1, media_param_flag(opt[0]), AV_OPT_SEARCH_FAKE_OBJ);
    const bool codec_match = o != nullptr;
    if (codec_match) {
        av_dict_set(&codec_opts, opt, arg, dict_flags(o, arg));
        consumed = true;
    }

    if ((o = find_class_option(avformat_get_class(), opt, 0, kSearchAll))) {
        av_dict_set(&format_opts, opt, arg, dict_flags(o, arg));
        if (codec_match)
            av_log(nullptr, AV_LOG_VERBOSE, "Routing option %s to both codec and muxer layer\n", opt);
        return 0;
    }
    if (consumed)
        return 0;

    if ((o = find_class_option(sws_get_class(), opt, 0, kSearchAll))) {
        if (is_swscale_geometry(opt)) {
            av_log(nullptr, AV_LOG_ERROR,
                   "Directly using swscale dimensions/format options is not supported, please use the -s or -pix_fmt "
                   "options\n");
            return AVERROR(EINVAL);
        }
        // The value is tried on a throwaway context, so a bad one is reported now and never
        // reaches the dictionary. The unique_ptr frees the context on each return, and a failed
        // allocation becomes AVERROR(ENOMEM).
        std::unique_ptr<SwsContext, sws_release> sws(sws_alloc_context());
        const int ret = sws ? av_opt_set(sws.get(), opt, arg, 0) : AVERROR(ENOMEM);
        if (ret < 0) {
            av_log(nullptr, AV_LOG_ERROR, "Error setting option %s.\n", opt);
            return ret;
        }
        av_dict_set(&sws_dict, opt, arg, dict_flags(o, arg));
        return 0;
    }

    if ((o = find_class_option(swr_get_class(), opt, 0, kSearchAll))) {
        // Same trial as for the scaler: only a value the resampler accepts is stored.
        std::unique_ptr<SwrContext, swr_release> swr(swr_alloc());
        const int ret = swr ? av_opt_set(swr.get(), opt, arg, 0) : AVERROR(ENOMEM);
        if (ret < 0) {
            av_log(nullptr, AV_LOG_ERROR, "Error setting option %s.\n", opt);
            return ret;
        }
        av_dict_set(&swr_opts, opt, arg, dict_flags(o, arg));
        return 0;
    }
    return AVERROR_OPTION_NOT_FOUND;
}

AVDictionary* filter_codec_opts(const AVDictionary* opts, AVCodecID codec_id, AVFormatContext* s, AVStream* st,
                                const AVCodec* codec) {
    AVDictionary* ret = nullptr;
    // An output format on the context means the streams are being written, so encoding options are
    // wanted; otherwise decoding ones. The media type bit added below narrows this further, as
    // av_opt_find requires all given bits to be set.
    int flags = s->oformat ? AV_OPT_FLAG_ENCODING_PARAM : AV_OPT_FLAG_DECODING_PARAM;
    char prefix = 0;
    if (!codec)
        codec = s->oformat ? avcodec_find_encoder(codec_id) : avcodec_find_decoder(codec_id);
    switch (st->codecpar->codec_type) {
    case AVMEDIA_TYPE_VIDEO:
        prefix = 'v';
        flags |= AV_OPT_FLAG_VIDEO_PARAM;
        break;
    case AVMEDIA_TYPE_AUDIO:
        prefix = 'a';
        flags |= AV_OPT_FLAG_AUDIO_PARAM;
        break;
    case AVMEDIA_TYPE_SUBTITLE:
        prefix = 's';
        flags |= AV_OPT_FLAG_SUBTITLE_PARAM;
        break;
    default:
        break;
    }

    const AVClass* cc = avcodec_get_class();
    const AVClass* private_class = codec ? codec->priv_class : nullptr;
    const AVDictionaryEntry* t = nullptr;
    // An empty key with AV_DICT_IGNORE_SUFFIX matches each entry, and passing the previous entry
    // moves the search on by one.
    while ((t = av_dict_get(opts, "", t, AV_DICT_IGNORE_SUFFIX))) {
        std::string key = t->key;
        // For "b:v:0" the specifier is "v:0" and the key shrinks to "b". The match is 1 for this
        // stream, 0 for another one and negative for a malformed specifier; the last two skip the
        // entry and go on with the rest.
        if (const size_t colon = key.find(':'); colon != std::string::npos) {
            const int match = avformat_match_stream_specifier(s, st, key.c_str() + colon + 1);
            if (match < 0)
                av_log(s, AV_LOG_ERROR, "Invalid stream specifier: %s.\n", key.c_str() + colon + 1);
            if (match != 1) {
                if (match != 0)
                    QXL_MessageBoxA("filter_codec_opts()", "cmdutils", QX_MB_OK | QX_MB_ICONERROR);
                continue;
            }
            key.resize(colon);
        }
        // Without a codec every name is accepted, since there is no private class to check
        // against. Entries are written with flag 0, so when "b" and "b:v" both apply to a stream,
        // the later one in the dictionary wins.
        const bool known = av_opt_find(&cc, key.c_str(), nullptr, flags, AV_OPT_SEARCH_FAKE_OBJ) || !codec ||
                           (private_class &&
                            av_opt_find(&private_class, key.c_str(), nullptr, flags, AV_OPT_SEARCH_FAKE_OBJ));
        if (known)
            av_dict_set(&ret, key.c_str(), t->value, 0);
        else if (prefix && key[0] == prefix &&
                 av_opt_find(&cc, key.c_str() + 1, nullptr, flags, AV_OPT_SEARCH_FAKE_OBJ))
            av_dict_set(&ret, key.c_str() + 1, t->value, 0);
    }
    return ret;
}

// FFmpeg reads one dictionary pointer per stream, so the array is sized by the stream count at
// this moment. Entries stay null for streams no option applies to.
stream_options_ct::stream_options_ct(AVFormatContext* s, const AVDictionary* codec_opts) {
    if (!s->nb_streams)
        return;
    try {
        m_dicts.assign(s->nb_streams, nullptr);
    } catch (const std::bad_alloc&) {
        // The array stays empty, so data() gives null and the input can be probed without
        // per-stream options.
        av_log(nullptr, AV_LOG_ERROR, "Could not alloc memory for stream options.\n");
        return;
    }
    for (unsigned i = 0; i < s->nb_streams; ++i)
        m_dicts[i] = filter_codec_opts(codec_opts, s->streams[i]->codecpar->codec_id, s, s->streams[i], nullptr);
}

stream_options_ct::~stream_options_ct() {
    // avformat_find_stream_info may replace these dictionaries with the options it did not use, so
    // what is freed is whatever each slot holds now.
    for (AVDictionary*& d : m_dicts)
        av_dict_free(&d);
}

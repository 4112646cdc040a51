// The help option: the option table, and the details of one decoder, encoder, demuxer or muxer.
#include "cmdutils.h"

#include "report_file.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Help goes to standard output, the FFmpeg log's option listings included.
void log_to_stdout(void*, int level, const char* fmt, va_list args) {
    // FFmpeg hands a custom callback messages of every level, so the level has to be checked here.
    if (level <= av_log_get_level())
        std::vprintf(fmt, args);
}

void print_codec(const AVCodec* c, bool encoder) {
    std::printf("%s %s [%s]:\n", encoder ? "Encoder" : "Decoder", c->name, c->long_name ? c->long_name : "");
    std::printf("    General capabilities:%s%s%s%s\n", c->capabilities & AV_CODEC_CAP_DR1 ? " dr1" : "",
                c->capabilities & AV_CODEC_CAP_DELAY ? " delay" : "",
                c->capabilities & AV_CODEC_CAP_EXPERIMENTAL ? " exp" : "",
                c->capabilities & AV_CODEC_CAP_HARDWARE ? " hardware" : "");
    // The case with both capabilities comes first, otherwise a codec with frame and slice
    // threading would be listed as "frame" only.
    std::printf("    Threading capabilities: %s\n",
                (c->capabilities & AV_CODEC_CAP_FRAME_THREADS) && (c->capabilities & AV_CODEC_CAP_SLICE_THREADS)
                    ? "frame and slice"
                    : c->capabilities & AV_CODEC_CAP_FRAME_THREADS ? "frame"
                    : c->capabilities & AV_CODEC_CAP_SLICE_THREADS ? "slice"
                                                                   : "none");
    // A null list means the codec names no formats, so the heading is left out too. A list that
    // exists ends with the NONE value, not with a count.
    if (c->pix_fmts) {
        std::printf("    Supported pixel formats:");
        for (const AVPixelFormat* f = c->pix_fmts; *f != AV_PIX_FMT_NONE; ++f)
            std::printf(" %s", av_get_pix_fmt_name(*f));
        std::printf("\n");
    }
    if (c->sample_fmts) {
        std::printf("    Supported sample formats:");
        for (const AVSampleFormat* f = c->sample_fmts; *f != AV_SAMPLE_FMT_NONE; ++f)
            std::printf(" %s", av_get_sample_fmt_name(*f));
        std::printf("\n");
    }
    // The flag limits the listing to options for the codec's own direction. Codecs without private
    // options have a null class, which print_class_options accepts.
    print_class_options(c->priv_class, encoder ? AV_OPT_FLAG_ENCODING_PARAM : AV_OPT_FLAG_DECODING_PARAM);
}

// A template because AVInputFormat and AVOutputFormat share these field names but no common base
// type.
template <class Format>
void print_format(const Format* f, const char* kind, int flags) {
    std::printf("%s %s [%s]:\n", kind, f->name, f->long_name ? f->long_name : "");
    if (f->extensions)
        std::printf("    Common extensions: %s.\n", f->extensions);
    print_class_options(f->priv_class, flags);
}

// Details of "kind=name"; false when the topic names no such item.
bool print_topic(const std::string& kind, const char* name) {
    if (kind == "decoder" || kind == "encoder") {
        const bool encoder = kind == "encoder";
        const AVCodec* c = encoder ? avcodec_find_encoder_by_name(name) : avcodec_find_decoder_by_name(name);
        if (!c) {
            av_log(nullptr, AV_LOG_ERROR, "No %s named '%s' is known.\n", kind.c_str(), name);
            // A known kind with an unknown name counts as handled once the error is logged. Only
            // an unknown kind gives false, which makes show_help fall back to the default help.
            return true;
        }
        print_codec(c, encoder);
        return true;
    }
    if (kind == "demuxer") {
        if (const AVInputFormat* f = av_find_input_format(name))
            print_format(f, "Demuxer", AV_OPT_FLAG_DECODING_PARAM);
        else
            av_log(nullptr, AV_LOG_ERROR, "No demuxer named '%s' is known.\n", name);
        return true;
    }
    if (kind == "muxer") {
        // With no file name and no MIME type given, the short name alone decides the match.
        if (const AVOutputFormat* f = av_guess_format(name, nullptr, nullptr))
            print_format(f, "Muxer", AV_OPT_FLAG_ENCODING_PARAM);
        else
            av_log(nullptr, AV_LOG_ERROR, "No muxer named '%s' is known.\n", name);
        return true;
    }
    return false;
}

}  // namespace

// FFmpeg's log callback is process-wide. It is switched only while the help is printed, because
// av_opt_show2 writes its listings through the log and not to standard output.
int cmdutils::show_help(const char* opt, const char* arg) {
    av_log_set_callback(log_to_stdout);
    const char* topic = arg ? arg : "";
    const char* eq = std::strchr(topic, '=');
    // "decoder=h264" is split at the first '=' into the kind "decoder" and the name "h264". A
    // missing topic, or one without '=', goes straight to the default help.
    if (!eq || !print_topic(std::string(topic, eq), eq + 1))
        show_default_help(opt, arg);
    // Must come after the last listing; without it, later log messages of the whole process would
    // keep going to standard output.
    report_file_restore_log_callback();
    return 0;
}

// A record is listed when it has all required bits and none of the excluded ones: (OPTF_EXPERT, 0)
// lists the expert options, (0, OPTF_EXPERT) the others.
void cmdutils::print_options(int required_flags, int excluded_flags) {
    for (const option_record_st& po : m_options) {
        if (!po.name || (po.flags & required_flags) != required_flags || (po.flags & excluded_flags))
            continue;
        // Names are padded to 17 characters, which "max_alloc <bytes>" just fills. Longer ones
        // push the help text to the right, up to the cut at 64.
        std::string head = po.name;
        if (po.argname && *po.argname)
            head += std::string(" <") + po.argname + ">";
        if (head.size() > 64)
            head.resize(64);
        std::printf("-%-17s  %s\n", head.c_str(), po.help ? po.help : "");
    }
    std::printf("\n");
}

// av_opt_show2 expects an object whose first member is its class pointer, so the address of `c`
// serves as such an object.
void print_class_options(const AVClass* c, int flags) {
    if (c)
        av_opt_show2(&c, nullptr, flags, 0);
}

// The informational options: banner, versions, build configuration, licence and the lists of what
// the FFmpeg libraries offer. Everything here asks the libraries themselves.
#include "cmdutils.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

namespace {

// One row for each FFmpeg library. The built version is a constant fixed at compile time, while
// the other two members are functions, so the library loaded at run time answers for itself and
// the two can be compared.
struct library_info {
    const char* name;
    unsigned built;  // version compiled against
    unsigned (*loaded)();
    const char* (*configuration)();
};

// The order here is the order of the lines in the banner, the version list and the mismatch
// warning.
const library_info kLibraries[] = {
    {"avutil", LIBAVUTIL_VERSION_INT, avutil_version, avutil_configuration},
    {"avcodec", LIBAVCODEC_VERSION_INT, avcodec_version, avcodec_configuration},
    {"avformat", LIBAVFORMAT_VERSION_INT, avformat_version, avformat_configuration},
    {"avdevice", LIBAVDEVICE_VERSION_INT, avdevice_version, avdevice_configuration},
    {"avfilter", LIBAVFILTER_VERSION_INT, avfilter_version, avfilter_configuration},
    {"swscale", LIBSWSCALE_VERSION_INT, swscale_version, swscale_configuration},
    {"swresample", LIBSWRESAMPLE_VERSION_INT, swresample_version, swresample_configuration},
    {"postproc", LIBPOSTPROC_VERSION_INT, postproc_version, postproc_configuration},
};

// Prints the compiled version left of the slash and the loaded one right of it. A packed version
// holds major, minor and micro as major << 16 | minor << 8 | micro, so 3933028 prints as 60.
// 3.100.
void version_lines(int level, const char* indent) {
    for (const library_info& lib : kLibraries) {
        const unsigned loaded = lib.loaded();
        av_log(nullptr, level, "%slib%-11s %2d.%3d.%3d / %2d.%3d.%3d\n", indent, lib.name, AV_VERSION_MAJOR(lib.built),
               AV_VERSION_MINOR(lib.built), AV_VERSION_MICRO(lib.built), AV_VERSION_MAJOR(loaded),
               AV_VERSION_MINOR(loaded), AV_VERSION_MICRO(loaded));
    }
}

// Takes avutil's configuration as the reference and reports each library whose text differs from
// it by even one character. When all agree, nothing is printed, heading included.
void configuration_mismatch_lines(int level, const char* indent) {
    bool warned = false;
    for (const library_info& lib : kLibraries) {
        if (std::strcmp(avutil_configuration(), lib.configuration()) == 0)
            continue;
        // The heading waits for the first difference and comes out once, however many libraries
        // follow.
        if (!warned)
            av_log(nullptr, level, "%sWARNING: library configuration mismatch\n", indent);
        warned = true;
        av_log(nullptr, level, "%s%-11s configuration: %s\n", indent, lib.name, lib.configuration());
    }
}

// Returns a string, not a char, because the callers print it with %s. The result is one character
// wide for unknown types too, which keeps the flag columns aligned.
const char* media_type_letter(AVMediaType type) {
    switch (type) {
    case AVMEDIA_TYPE_VIDEO:
        return "V";
    case AVMEDIA_TYPE_AUDIO:
        return "A";
    case AVMEDIA_TYPE_SUBTITLE:
        return "S";
    case AVMEDIA_TYPE_DATA:
        return "D";
    case AVMEDIA_TYPE_ATTACHMENT:
        return "T";
    default:
        return "?";
    }
}

// Searches the registered codecs for any implementation of this ID, stopping at the first hit.
// Several codecs can share one ID, and an encoder does not count when a decoder is asked for.
bool has_codec(AVCodecID id, bool encoder) {
    void* it = nullptr;
    while (const AVCodec* c = av_codec_iterate(&it))
        if (c->id == id && (encoder ? av_codec_is_encoder(c) : av_codec_is_decoder(c)))
            return true;
    return false;
}

// What the demuxer and the muxer of one name add up to; both flags start false and each pass sets
// its own.
struct format_entry {
    bool demux = false;
    bool mux = false;
    std::string long_name;
};

// Collects demuxers and muxers into one map keyed by name, so a name found in both gives a single
// "DE" line and the list comes out sorted. Names must match exactly: the demuxer "matroska,webm"
// and the muxer "matroska" stay two entries.
void print_formats(bool devices_only) {
    std::map<std::string, format_entry> formats;
    // A format is a device when its private class has one of the device categories. A format
    // without a private class yields false and so belongs to the file formats.
    auto is_device = [](const AVClass* c) {
        return c && (c->category == AV_CLASS_CATEGORY_DEVICE_VIDEO_INPUT ||
                     c->category == AV_CLASS_CATEGORY_DEVICE_AUDIO_INPUT ||
                     c->category == AV_CLASS_CATEGORY_DEVICE_VIDEO_OUTPUT ||
                     c->category == AV_CLASS_CATEGORY_DEVICE_AUDIO_OUTPUT ||
                     c->category == AV_CLASS_CATEGORY_DEVICE_INPUT || c->category == AV_CLASS_CATEGORY_DEVICE_OUTPUT);
    };
    void* it = nullptr;
    while (const AVInputFormat* f = av_demuxer_iterate(&it)) {
        if (devices_only != is_device(f->priv_class))
            continue;
        format_entry& e = formats[f->name];
        e.demux = true;
        if (f->long_name)
            e.long_name = f->long_name;
    }
    // The iteration state was left at the end of the demuxers; the muxer walk has to start from
    // null or it would begin partway through its own list.
    it = nullptr;
    while (const AVOutputFormat* f = av_muxer_iterate(&it)) {
        if (devices_only != is_device(f->priv_class))
            continue;
        format_entry& e = formats[f->name];
        e.mux = true;
        // The demuxer's description wins; the muxer's fills in only where none was stored.
        if (f->long_name && e.long_name.empty())
            e.long_name = f->long_name;
    }
    std::printf("%s:\n D. = Demuxing supported\n .E = Muxing supported\n --\n", devices_only ? "Devices" : "File formats");
    for (const auto& [name, e] : formats)
        std::printf(" %c%c %-15s %s\n", e.demux ? 'D' : ' ', e.mux ? 'E' : ' ', name.c_str(), e.long_name.c_str());
}

// Lists implementations, not codec IDs, so several decoders for one format each get a line.
void print_codecs(bool encoders) {
    std::printf("%s:\n V..... = Video\n A..... = Audio\n S..... = Subtitle\n .F.... = Frame-level multithreading\n"
                " ..S... = Slice-level multithreading\n ...X.. = Codec is experimental\n"
                " ....B. = Supports draw_horiz_band\n .....D = Supports direct rendering method 1\n ------\n",
                encoders ? "Encoders" : "Decoders");
    // Sorts by name, since the library iterates in registration order. The map borrows the AVCodec
    // pointers, which the library owns and keeps for the life of the process.
    std::map<std::string, const AVCodec*> sorted;
    void* it = nullptr;
    while (const AVCodec* c = av_codec_iterate(&it))
        if (encoders ? av_codec_is_encoder(c) : av_codec_is_decoder(c))
            sorted[c->name] = c;
    for (const auto& [name, c] : sorted) {
        // Each capability is one bit with its own fixed column, and a dot marks an absent one: a
        // video decoder with frame threads and direct rendering alone prints "VF...D".
        const int caps = c->capabilities;
        std::printf(" %s%c%c%c%c%c %-20s %s\n", media_type_letter(c->type), caps & AV_CODEC_CAP_FRAME_THREADS ? 'F' : '.',
                    caps & AV_CODEC_CAP_SLICE_THREADS ? 'S' : '.', caps & AV_CODEC_CAP_EXPERIMENTAL ? 'X' : '.',
                    caps & AV_CODEC_CAP_DRAW_HORIZ_BAND ? 'B' : '.', caps & AV_CODEC_CAP_DR1 ? 'D' : '.', name.c_str(),
                    c->long_name ? c->long_name : "");
    }
}

}  // namespace

void show_banner_lines(int level) {
    const char* indent = "  ";
    av_log(nullptr, level, "%s version %s", cmdutils::kProgramName, av_version_info());
    // The line above has no newline of its own. The routed log gathers pieces per thread until a
    // newline arrives, so this call completes it as one line.
    av_log(nullptr, level, "\n");
    av_log(nullptr, level, "%sbuilt with %s\n", indent, "gcc " __VERSION__);
    av_log(nullptr, level, "%sconfiguration: %s\n", indent, avutil_configuration());
    configuration_mismatch_lines(level, indent);
    version_lines(level, indent);
}

// Prints the loaded versions to standard output, whereas the banner goes through the log and shows
// compiled versions as well.
int cmdutils::show_version(const char*, const char*) {
    std::printf("%s version %s\n", kProgramName, av_version_info());
    for (const library_info& lib : kLibraries) {
        const unsigned v = lib.loaded();
        std::printf("lib%-11s %2d.%3d.%3d\n", lib.name, AV_VERSION_MAJOR(v), AV_VERSION_MINOR(v), AV_VERSION_MICRO(v));
    }
    return 0;
}

// Works in two passes: the first turns the space before each "--" into a newline, the second
// prints the resulting lines indented. "--a --b" becomes "--a" and "--b", while the space in "-O2
// -g" stays because a single dash follows it.
int cmdutils::show_buildconf(const char*, const char*) {
    std::string conf = avutil_configuration();
    // One switch per line: every " --" starts a new one.
    for (size_t at = conf.find(" --"); at != std::string::npos; at = conf.find(" --", at + 4))
        conf.replace(at, 1, "\n");
    std::printf("\n  configuration:\n");
    size_t start = 0;
    // A start equal to the size is still valid for substr and gives an empty line, which is
    // skipped. The loop ends when no newline remains, so start never passes the size.
    while (start <= conf.size()) {
        const size_t end = conf.find('\n', start);
        const std::string line = conf.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!line.empty())
            std::printf("    %s\n", line.c_str());
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return 0;
}

int cmdutils::show_license(const char*, const char*) {
    std::printf("%s is built on the FFmpeg libraries, licensed under the %s.\n", kProgramName, avutil_license());
    return 0;
}

int cmdutils::show_formats(const char*, const char*) {
    print_formats(false);
    return 0;
}

// The libavdevice entries appear only after avdevice_register_all has run, because the format
// iterators learn of them there.
int cmdutils::show_devices(const char*, const char*) {
    print_formats(true);
    return 0;
}

// Walks the codec descriptors, so a codec known to FFmpeg is listed even when this build can
// neither decode nor encode it. With both present, h264 prints as "DEV.LS": its descriptor carries
// the lossy and the lossless property.
int cmdutils::show_codecs(const char*, const char*) {
    std::printf("Codecs:\n D..... = Decoding supported\n .E.... = Encoding supported\n ..V... = Video codec\n"
                " ..A... = Audio codec\n ..S... = Subtitle codec\n ...I.. = Intra frame-only codec\n"
                " ....L. = Lossy compression\n .....S = Lossless compression\n -------\n");
    const AVCodecDescriptor* d = nullptr;
    while ((d = avcodec_descriptor_next(d))) {
        // Each has_codec call scans the whole codec list again, so the cost is descriptors times
        // codecs; that suits a one-time listing, not a hot path.
        std::printf(" %c%c%s%c%c%c %-20s %s\n", has_codec(d->id, false) ? 'D' : '.', has_codec(d->id, true) ? 'E' : '.',
                    media_type_letter(d->type), d->props & AV_CODEC_PROP_INTRA_ONLY ? 'I' : '.',
                    d->props & AV_CODEC_PROP_LOSSY ? 'L' : '.', d->props & AV_CODEC_PROP_LOSSLESS ? 'S' : '.', d->name,
                    d->long_name ? d->long_name : "");
    }
    return 0;
}

int cmdutils::show_decoders(const char*, const char*) {
    print_codecs(false);
    return 0;
}

int cmdutils::show_encoders(const char*, const char*) {
    print_codecs(true);
    return 0;
}

int cmdutils::show_bsfs(const char*, const char*) {
    std::printf("Bitstream filters:\n");
    void* it = nullptr;
    while (const AVBitStreamFilter* f = av_bsf_iterate(&it))
        std::printf("%s\n", f->name);
    std::printf("\n");
    return 0;
}

int cmdutils::show_protocols(const char*, const char*) {
    std::printf("Supported file protocols:\n");
    for (int output = 0; output < 2; ++output) {
        std::printf("%s:\n", output ? "Output" : "Input");
        // Declared inside the loop so that the output pass starts from the beginning again; a
        // protocol that reads and writes appears under both headings.
        void* it = nullptr;
        while (const char* name = avio_enum_protocols(&it, output))
            std::printf("  %s\n", name);
    }
    return 0;
}

// Returns 0 like the other listings, so asking for filters counts as a handled option, not as an
// error.
int cmdutils::show_filters(const char*, const char*) {
    std::printf("Filters are not available: this player decodes without filter graphs.\n");
    return 0;
}

int cmdutils::show_pix_fmts(const char*, const char*) {
    std::printf("Pixel formats:\nI.... = Supported Input  format for conversion\n"
                ".O... = Supported Output format for conversion\n..H.. = Hardware accelerated format\n"
                "...P. = Paletted format\n....B = Bitstream format\nFLAGS NAME            NB_COMPONENTS BITS_PER_PIXEL\n-----\n");
    const AVPixFmtDescriptor* d = nullptr;
    while ((d = av_pix_fmt_desc_next(d))) {
        const AVPixelFormat f = av_pix_fmt_desc_get_id(d);
        // The bit count leaves out padding: rgb0 shows 3 components and 24 bits although each
        // pixel occupies 32. For yuv420p the averaged chroma gives 12.
        std::printf("%c%c%c%c%c %-16s       %d            %3d\n", sws_isSupportedInput(f) ? 'I' : '.',
                    sws_isSupportedOutput(f) ? 'O' : '.', d->flags & AV_PIX_FMT_FLAG_HWACCEL ? 'H' : '.',
                    d->flags & AV_PIX_FMT_FLAG_PAL ? 'P' : '.', d->flags & AV_PIX_FMT_FLAG_BITSTREAM ? 'B' : '.',
                    d->name, d->nb_components, av_get_bits_per_pixel(d));
    }
    return 0;
}

int cmdutils::show_layouts(const char*, const char*) {
    std::printf("Individual channels:\nNAME           DESCRIPTION\n");
    for (int ch = 0; ch < 64; ++ch) {
        char name[64], description[128];
        // The library names an unassigned channel number "USR" plus the number, so this prefix
        // filters the gaps between real channels.
        if (av_channel_name(name, sizeof name, AVChannel(ch)) < 0 || std::strncmp(name, "USR", 3) == 0)
            continue;
        av_channel_description(description, sizeof description, AVChannel(ch));
        std::printf("%-14s %s\n", name, description);
    }
    std::printf("\nStandard channel layouts:\nNAME           DECOMPOSITION\n");
    void* it = nullptr;
    while (const AVChannelLayout* layout = av_channel_layout_standard(&it)) {
        char name[128];
        av_channel_layout_describe(layout, name, sizeof name);
        std::printf("%-14s ", name);
        // Joins the channel names in layout order with a plus sign between them: stereo prints
        // FL+FR and 2.1 prints FL+FR+LFE.
        for (int i = 0; i < layout->nb_channels; ++i) {
            char ch[64];
            av_channel_name(ch, sizeof ch, av_channel_layout_channel_from_index(layout, unsigned(i)));
            std::printf("%s%s", i ? "+" : "", ch);
        }
        std::printf("\n");
    }
    return 0;
}

int cmdutils::show_sample_fmts(const char*, const char*) {
    char line[128];
    // Starts at -1 on purpose: for a negative format the library returns the column heading
    // instead of a format line.
    for (int i = -1; i < AV_SAMPLE_FMT_NB; ++i)
        std::printf("%s\n", av_get_sample_fmt_string(line, sizeof line, AVSampleFormat(i)));
    return 0;
}

int cmdutils::show_colors(const char*, const char*) {
    std::printf("%-32s #RRGGBB\n", "name");
    const uint8_t* rgb = nullptr;
    // The library returns null past its last colour, which ends the loop; rgb then points at three
    // bytes inside the library's table and is not to be freed.
    for (int i = 0; const char* name = av_get_known_color_name(i, &rgb); ++i)
        std::printf("%-32s #%02x%02x%02x\n", name, rgb[0], rgb[1], rgb[2]);
    return 0;
}

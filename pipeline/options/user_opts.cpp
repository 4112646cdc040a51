/*
 * Defines the player's own command-line options on top of the common ones and turns their text
 * into fields of one object. Registration fills a table whose entries either call a method of this
 * object or write straight into one of its fields. The methods return 0 or a negative AVERROR, and
 * several hand their value on to opt_default, which takes FFmpeg's own options. String fields own
 * memory from FFmpeg's allocator, so whatever is stored there must come from av_strdup or the
 * like.
 */
#include "user_opts.h"

#include "report_file.h"

#include <climits>
#include <cstdio>
#include <cstring>

// av_freep accepts a null string, so options that were not given need no test.
UserOpts::~UserOpts() {
    av_freep(&input_filename);
    for (char*& spec : wanted_stream_spec)
        av_freep(&spec);
    av_freep(&audio_codec_name);
    av_freep(&subtitle_codec_name);
    av_freep(&video_codec_name);
}

// The common options go in first with termination off, since the table must stay open for the
// entries below. Passing false here likewise lets a caller add more before ending it.
void UserOpts::register_options(bool terminate) {
    cmdutils::register_options(false);
    // The cast turns a UserOpts method into the base class's pointer type. That is valid only when
    // it is called on a UserOpts, which is why the entry carries this.
    auto op = [this](const char* name, int flags, int (UserOpts::*fn)(const char*, const char*), const char* help,
                     const char* argname) {
        add_option({name, flags, this, nullptr, static_cast<option_op>(fn), help, argname});
    };
    // The entry holds the bare address of a field, so the type flag must match the field's real
    // type, and the object must stay in place while the table is used.
    auto var = [this](const char* name, int flags, void* variable, const char* help, const char* argname) {
        add_option({name, flags, nullptr, variable, nullptr, help, argname});
    };
    op("x", OPTF_ARG, &UserOpts::opt_width, "force displayed width", "width");
    op("y", OPTF_ARG, &UserOpts::opt_height, "force displayed height", "height");
    op("s", OPTF_ARG | OPTF_VIDEO, &UserOpts::opt_frame_size, "set frame size (WxH or abbreviation)", "size");
    // The specifiers are indexed by FFmpeg's media type, so the array needs room for the largest
    // of the three used here.
    var("ast", OPTF_STRING | OPTF_EXPERT | OPTF_ARG, &wanted_stream_spec[AVMEDIA_TYPE_AUDIO],
        "select desired audio stream", "stream_specifier");
    var("vst", OPTF_STRING | OPTF_EXPERT | OPTF_ARG, &wanted_stream_spec[AVMEDIA_TYPE_VIDEO],
        "select desired video stream", "stream_specifier");
    var("sst", OPTF_STRING | OPTF_EXPERT | OPTF_ARG, &wanted_stream_spec[AVMEDIA_TYPE_SUBTITLE],
        "select desired subtitle stream", "stream_specifier");
    op("ss", OPTF_ARG, &UserOpts::opt_play_range, "seek to a given position in seconds", "pos");
    op("t", OPTF_ARG, &UserOpts::opt_play_range, "play  \"duration\" seconds of audio/video", "duration");
    var("bytes", OPTF_INT | OPTF_ARG, &seek_by_bytes, "seek by bytes 0=off 1=on -1=auto", "val");
    op("f", OPTF_ARG, &UserOpts::opt_format, "force format", "fmt");
    op("pix_fmt", OPTF_ARG | OPTF_EXPERT | OPTF_VIDEO, &UserOpts::opt_frame_pix_fmt, "set pixel format", "format");
    var("stats", OPTF_BOOL | OPTF_EXPERT, &show_status, "show status", "");
    var("fast", OPTF_BOOL | OPTF_EXPERT, &fast, "non spec compliant optimizations", "");
    var("genpts", OPTF_BOOL | OPTF_EXPERT, &genpts, "generate pts", "");
    var("drp", OPTF_INT | OPTF_ARG | OPTF_EXPERT, &decoder_reorder_pts, "let decoder reorder pts 0=off 1=on -1=auto", "");
    var("lowres", OPTF_INT | OPTF_ARG | OPTF_EXPERT, &lowres, "", "");
    op("sync", OPTF_ARG | OPTF_EXPERT, &UserOpts::opt_sync, "set audio-video sync. type (type=audio/video/ext)", "type");
    var("framedrop", OPTF_BOOL | OPTF_EXPERT, &framedrop, "drop frames when cpu is too slow", "");
    var("infbuf", OPTF_BOOL | OPTF_EXPERT, &infinite_buffer,
        "don't limit the input buffer size (useful with realtime streams)", "");
    // A number of milliseconds kept in a double: parsed as a double so that the field is written as one.
    var("rdftspeed", OPTF_DOUBLE | OPTF_AUDIO | OPTF_ARG | OPTF_EXPERT, &rdftspeed, "rdft speed", "msecs");
    op("showmode", OPTF_ARG, &UserOpts::opt_show_mode, "select show mode (0 = video, 1 = waves, 2 = RDFT)", "mode");
    // Hands its name and value to opt_default by way of opt_default_route.
    op("default", OPTF_ARG | OPTF_EXPERT | OPTF_VIDEO | OPTF_AUDIO, &UserOpts::opt_default_route,
       "generic catch all option", "");
    // Takes no value: it only sets a flag, while the path itself is stored by opt_input_file.
    var("i", OPTF_BOOL, &dummy_input_flag, "read specified file", "input_file");
    op("codec", OPTF_ARG, &UserOpts::opt_codec, "force decoder", "decoder_name");
    var("acodec", OPTF_STRING | OPTF_EXPERT | OPTF_ARG, &audio_codec_name, "force audio decoder", "decoder_name");
    var("scodec", OPTF_STRING | OPTF_EXPERT | OPTF_ARG, &subtitle_codec_name, "force subtitle decoder", "decoder_name");
    var("vcodec", OPTF_STRING | OPTF_EXPERT | OPTF_ARG, &video_codec_name, "force video decoder", "decoder_name");
    if (terminate)
        terminate_options();
}

int UserOpts::opt_width(const char* opt, const char* arg) {
    // The bounds 1 to INT_MAX rule out zero and negative widths and make the narrowing to int
    // lossless.
    screen_width = int(parse_number_or_die(opt, arg, OPTF_INT, 1, INT_MAX));
    return 0;
}

int UserOpts::opt_height(const char* opt, const char* arg) {
    screen_height = int(parse_number_or_die(opt, arg, OPTF_INT, 1, INT_MAX));
    return 0;
}

// Keeps the old spelling working by passing the value on under the newer name; its result decides
// whether the option succeeded.
int UserOpts::opt_frame_size(const char*, const char* arg) {
    av_log(nullptr, AV_LOG_WARNING, "Option -s is deprecated, use -video_size.\n");
    return opt_default("video_size", arg);
}

// Frames are numbered over the whole file, and the ".idx" beside it indexes the whole file: a start
// time or a play duration would give the numbers another meaning, so the player refuses both.
int UserOpts::opt_play_range(const char* opt, const char*) {
    av_log(nullptr, AV_LOG_ERROR, "Option -%s is not supported: frames are numbered over the whole file\n", opt);
    return AVERROR(ENOTSUP);
}

int UserOpts::opt_format(const char*, const char* arg) {
    // Matches the format's short name, not a file extension. A failed lookup leaves the field
    // null, even if an earlier -f had set it.
    file_iformat = av_find_input_format(arg);
    if (!file_iformat) {
        av_log(nullptr, AV_LOG_FATAL, "Unknown input format: %s\n", arg);
        return AVERROR(EINVAL);
    }
    return 0;
}

int UserOpts::opt_frame_pix_fmt(const char*, const char* arg) {
    av_log(nullptr, AV_LOG_WARNING, "Option -pix_fmt is deprecated, use -pixel_format.\n");
    return opt_default("pixel_format", arg);
}

// A command-line tool ends on an unknown sync type; here the option fails instead.
int UserOpts::opt_sync(const char* opt, const char* arg) {
    if (std::strcmp(arg, "audio") == 0) {
        av_sync_type = 0;
    } else if (std::strcmp(arg, "video") == 0) {
        av_sync_type = 1;
    } else if (std::strcmp(arg, "ext") == 0) {
        av_sync_type = 2;
    } else {
        av_log(nullptr, AV_LOG_ERROR, "Unknown value for %s: %s\n", opt, arg);
        // The return below still matters: when exit_program comes back, the caller gets an error
        // and the sync type keeps its former value.
        exit_program(1);
        return AVERROR(EINVAL);
    }
    return 0;
}

// Accepts a name or its number: "waves" and "1" both give 1. Text that is none of the names goes
// to the number parser with the range 0 to 2.
int UserOpts::opt_show_mode(const char* opt, const char* arg) {
    if (std::strcmp(arg, "video") == 0)
        show_mode = 0;
    else if (std::strcmp(arg, "waves") == 0)
        show_mode = 1;
    else if (std::strcmp(arg, "rdft") == 0)
        show_mode = 2;
    else
        show_mode = int(parse_number_or_die(opt, arg, OPTF_INT, 0, 2));
    return 0;
}

int UserOpts::opt_default_route(const char* opt, const char* arg) {
    return opt_default(opt, arg);
}

// Reads the media type from the option's name, not from its value: "codec:a" with "mp3" sets the
// audio decoder. Only the first letter after the colon is examined, and a bare "codec:" ends in
// the invalid specifier branch.
int UserOpts::opt_codec(const char* opt, const char* arg) {
    const char* spec = std::strchr(opt, ':');
    if (!spec) {
        av_log(nullptr, AV_LOG_ERROR, "No media specifier was specified in '%s' in option '%s'\n", arg, opt);
        return AVERROR(EINVAL);
    }
    char** target = nullptr;
    switch (spec[1]) {
    case 'a':
        target = &audio_codec_name;
        break;
    case 's':
        target = &subtitle_codec_name;
        break;
    case 'v':
        target = &video_codec_name;
        break;
    default:
        av_log(nullptr, AV_LOG_ERROR, "Invalid media specifier '%s' in option '%s'\n", spec + 1, opt);
        return AVERROR(EINVAL);
    }
    // Copied before the old name is freed, so running out of memory leaves the earlier choice
    // intact. A repeated option replaces the name, and so does one that follows -acodec, -scodec
    // or -vcodec, since they share these fields.
    char* copy = av_strdup(arg);
    if (!copy)
        return AVERROR(ENOMEM);
    av_freep(target);
    *target = copy;
    return 0;
}

// A command-line tool ends on a second input file; here the argument is refused instead.
int UserOpts::opt_input_file(const char* arg) {
    if (input_filename) {
        av_log(nullptr, AV_LOG_FATAL, "Argument '%s' provided as input filename, but '%s' was already specified.\n",
               arg, input_filename);
        exit_program(1);
        return AVERROR(EINVAL);
    }
    // "-" becomes "pipe:", FFmpeg's protocol for standard input when reading. The copy is made
    // even for that literal, because the destructor frees the field.
    input_filename = av_strdup(std::strcmp(arg, "-") == 0 ? "pipe:" : arg);
    return input_filename ? 0 : AVERROR(ENOMEM);
}

void UserOpts::show_default_help(const char*, const char*) {
    av_log(nullptr, AV_LOG_INFO, "Simple media player\n");
    av_log(nullptr, AV_LOG_INFO, "usage: %s [options] input_file\n", kProgramName);
    av_log(nullptr, AV_LOG_INFO, "\n");
    std::printf("Main options:\n");
    // The two calls swap their arguments to split one table by OPTF_EXPERT: first the entries
    // without the flag, then those with it.
    print_options(0, OPTF_EXPERT);
    std::printf("Advanced options:\n");
    print_options(OPTF_EXPERT, 0);
    // Empties the buffer of standard output before the class options, so that text sent by another
    // route, such as the log, cannot overtake the lists above.
    std::fflush(stdout);
    print_class_options(avcodec_get_class(), AV_OPT_FLAG_DECODING_PARAM);
    print_class_options(avformat_get_class(), AV_OPT_FLAG_DECODING_PARAM);
    // Filtered by the video flag because the scaler's options are not marked as decoding
    // parameters and the filter used above would hide them.
    print_class_options(sws_get_class(), AV_OPT_FLAG_VIDEO_PARAM);
    std::printf("\nWhile playing:\n"
                "frames are asked for by number through the decoder interface; there are no keys.\n");
}

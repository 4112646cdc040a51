// The option engine: a command line split into arguments and parsed against an option table that
// lives in the option object, with the informational options of a media tool, log levels, a
// report file and the routing of unknown options to FFmpeg's option dictionaries.
#pragma once

#include "ffmpeg.h"

#include <cstdint>
#include <vector>

// Flag bits of an option record.
enum option_flag_et : int {
    OPTF_ARG = 0x1,         // takes an argument
    OPTF_BOOL = 0x2,        // set to 1, or to 0 through the "no" prefix
    OPTF_EXPERT = 0x4,      // listed under "Advanced options:"
    OPTF_STRING = 0x8,      // the variable receives an av_strdup copy; the old text is freed
    OPTF_VIDEO = 0x10,
    OPTF_AUDIO = 0x20,
    OPTF_OPTIONAL_ARG = 0x40,  // takes the next argument when it is a topic "kind=name" (help)
    OPTF_INT = 0x80,        // integral number in the int range
    OPTF_FLOAT = 0x100,
    OPTF_INT64 = 0x400,     // integral number in the int64 range
    OPTF_EXIT = 0x800,      // informational: exit_program(0) after it ran
    OPTF_TIME = 0x10000,    // duration by av_parse_time, int64 microseconds
    OPTF_DOUBLE = 0x20000,
};

class cmdutils;

// An operation of the option object: (option name as given, argument) -> 0 or a negative error.
using option_op = int (cmdutils::*)(const char* opt, const char* arg);

struct option_record_st {
    const char* name;       // null in the terminating record
    int flags;
    cmdutils* object;       // the option object when the target is one of its operations
    void* variable;         // the variable written by a typed option
    option_op operation;    // or the operation called with the argument
    const char* help;
    const char* argname;
};

// Owns the dictionaries, the split arguments and the option table of one option object.
// Used by the thread that parses (the player's caller); nothing here is locked.
class cmdutils {
public:
    static constexpr int kCommandLineChars = 1024;
    static constexpr const char* kProgramName = "Movara";

    cmdutils();
    cmdutils(const cmdutils&) = delete;
    cmdutils& operator=(const cmdutils&) = delete;

    // Where a command-line tool would end: shows "cmdutils.exit_program(<code>)" and returns.
    virtual void exit_program(int code);
    // Runs an option's operation (the record's bound object, name, argument).
    virtual int call_option(const option_record_st& po, const char* opt, const char* arg);
    // Prints the usage for `-h` without a known topic; nothing here.
    virtual void show_default_help(const char* opt, const char* arg);
    virtual ~cmdutils();
    // Appends the common options; with `terminate`, closes the table.
    virtual void register_options(bool terminate);
    virtual int call_bound(const option_record_st& po, const char* opt, const char* arg);

    // Copies the wide command line (cut to 1023 characters) and splits it into UTF-8 arguments
    // by the Windows quoting rules. Returns the argument count.
    int split_command_line(const wchar_t* line);
    int argc() const { return m_argc; }
    char** argv() const { return m_argv; }
    const wchar_t* command_line() const { return m_cmdline; }

    // Applies -loglevel/-v, opens the report file (-report or FFREPORT) and takes -hide_banner
    // before the options are parsed.
    void prescan_options(int argc, char** argv);
    // Parses argv[1..]; other arguments go to `positional` (a negative result stops parsing).
    // Returns 0, or the first negative result of an option or of `positional`.
    int parse_options(int argc, char** argv, int (cmdutils::*positional)(const char* arg));
    // One option with its (possible) argument: how many arguments it took, or a negative error.
    int parse_option(const char* opt, const char* arg);
    const option_record_st* find_option(const char* name) const;

    // Routes an option no record knows to the codec, format, scaler or resampler dictionary.
    // 0, AVERROR_OPTION_NOT_FOUND, or the error of a value the scaler/resampler refuses.
    int opt_default(const char* opt, const char* arg);

    // Frees the dictionaries and the split arguments (the player's exit step and the destructor).
    void free_options();

    AVDictionary* sws_dict = nullptr;     // scaler options
    AVDictionary* swr_opts = nullptr;     // resampler options
    AVDictionary* format_opts = nullptr;  // given to the demuxer when the input is opened
    AVDictionary* codec_opts = nullptr;   // filtered per stream when decoders are opened
    int hide_banner = 0;

protected:
    void add_option(const option_record_st& record);
    void terminate_options();
    void print_options(int required_flags, int excluded_flags);

    // Common options.
    int show_license(const char* opt, const char* arg);
    int show_help(const char* opt, const char* arg);
    int show_version(const char* opt, const char* arg);
    int show_buildconf(const char* opt, const char* arg);
    int show_formats(const char* opt, const char* arg);
    int show_devices(const char* opt, const char* arg);
    int show_codecs(const char* opt, const char* arg);
    int show_decoders(const char* opt, const char* arg);
    int show_encoders(const char* opt, const char* arg);
    int show_bsfs(const char* opt, const char* arg);
    int show_protocols(const char* opt, const char* arg);
    int show_filters(const char* opt, const char* arg);
    int show_pix_fmts(const char* opt, const char* arg);
    int show_layouts(const char* opt, const char* arg);
    int show_sample_fmts(const char* opt, const char* arg);
    int show_colors(const char* opt, const char* arg);
    int opt_loglevel(const char* opt, const char* arg);
    int opt_report(const char* opt, const char* arg);
    int opt_max_alloc(const char* opt, const char* arg);
    int opt_cpuflags(const char* opt, const char* arg);

    std::vector<option_record_st> m_options;  // terminated by a record with a null name

private:
    int write_option(const option_record_st& po, const char* opt, const char* arg);
    int locate_option(int argc, char** argv, const char* name) const;

    char** m_argv = nullptr;  // pointer array and strings in one av_mallocz block
    int m_argc = 0;
    wchar_t m_cmdline[kCommandLineChars] = {};
};

// Number and time parsing of option values. A number that does not parse, or is out of range or
// not integral where it must be, is logged and shown in an error box, and gives 0; a time that
// does not parse likewise, and gives AV_NOPTS_VALUE (the option stays without a value).
double parse_number_or_die(const char* context, const char* numstr, int type, double min, double max);
int64_t parse_time_or_die(const char* context, const char* timestr, int is_duration);

// Logs at fatal level and shows the same text under `caption`.
void fatal_box(const char* caption, const char* format, ...) __attribute__((format(printf, 2, 3)));

// The codec options of `opts` that apply to stream `st`: an entry "name:spec" only when the
// stream matches spec (the suffix is dropped), and only names the codec (or, without a known
// codec, any codec) takes for the stream's media type; "vname", "aname", "sname" give "name" to
// streams of that type. The caller frees the result.
AVDictionary* filter_codec_opts(const AVDictionary* opts, AVCodecID codec_id, AVFormatContext* s, AVStream* st,
                                const AVCodec* codec);

// One filtered codec dictionary per stream of an input, for reading its stream information.
// Used by the thread that opens the input; no lock.
class stream_options_ct {
public:
    stream_options_ct(AVFormatContext* s, const AVDictionary* codec_opts);
    ~stream_options_ct();
    stream_options_ct(const stream_options_ct&) = delete;
    stream_options_ct& operator=(const stream_options_ct&) = delete;
    // For avformat_find_stream_info; null when the input has no streams or memory ran out.
    AVDictionary** data() { return m_dicts.empty() ? nullptr : m_dicts.data(); }

private:
    std::vector<AVDictionary*> m_dicts;
};

// Lists the options of an FFmpeg class that carry `flags` (through the FFmpeg log).
void print_class_options(const AVClass* c, int flags);

// Prints the banner into the FFmpeg log at `level` (version, tool chain, configuration, library
// versions).
void show_banner_lines(int level);

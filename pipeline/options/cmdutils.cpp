/*
 * Turns a wide command line into UTF-8 arguments and applies them through a table of option
 * records. The table has to be filled before the arguments are scanned, since each lookup goes
 * through it. split_command_line builds the argument array, prescan_options picks out the log
 * level, report and banner settings early, and parse_options then walks the array, with
 * parse_option choosing a record and write_option storing the value or calling the operation.
 * Negative results stop the walk, while a number or time that does not parse is shown in a box and
 * a substitute value is stored.
 */
#include "cmdutils.h"

#include "report_file.h"

#include <qx/support/command_line.h>
#include <qx/support/message_box.h>

#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <new>
#include <string>

cmdutils::cmdutils() = default;

cmdutils::~cmdutils() {
    free_options();
}

// Can run more than once, for instance as an exit step and again from the destructor: FFmpeg's
// free functions set the pointers to null, and freeing null does nothing. Pointers obtained from
// argv() are dead afterwards, because the strings share the array's block.
void cmdutils::free_options() {
    av_dict_free(&sws_dict);
    av_dict_free(&swr_opts);
    av_dict_free(&format_opts);
    av_dict_free(&codec_opts);
    av_freep(&m_argv);
    m_argc = 0;
}

void fatal_box(const char* caption, const char* format, ...) {
    char text[1024];
    va_list args;
    va_start(args, format);
    // Longer text is cut to 1023 characters. The result is then logged through "%s", so a percent
    // sign that came in with an argument is not read as a format.
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    av_log(nullptr, AV_LOG_FATAL, "%s", text);
    // The box shows the text without the line end of the log line.
    const size_t n = std::strlen(text);
    if (n && text[n - 1] == '\n')
        text[n - 1] = '\0';
    QXL_MessageBoxA(text, caption, QX_MB_OK | QX_MB_ICONERROR);
}

void cmdutils::exit_program(int code) {
    char text[64];
    std::snprintf(text, sizeof text, "cmdutils.exit_program(%d)", code);
    QXL_MessageBoxA(text, "cmdutils", QX_MB_OK | QX_MB_ICONERROR);
}

int cmdutils::call_option(const option_record_st& po, const char* opt, const char* arg) {
    return call_bound(po, opt, arg);
}

int cmdutils::call_bound(const option_record_st& po, const char* opt, const char* arg) {
    return (po.object->*po.operation)(opt, arg);
}

void cmdutils::show_default_help(const char*, const char*) {}

// Stores the record's pointers, not copies of the text, so names and help strings must outlive the
// table. When memory runs out the record is dropped after the box and the table stays as it was.
// Adding may move the table, which invalidates pointers returned by find_option.
void cmdutils::add_option(const option_record_st& record) {
    try {
        m_options.push_back(record);
    } catch (const std::bad_alloc&) {
        fatal_box("grow_array()", "Could not alloc buffer.\n");
    }
}

// The closing record has a null name. find_option and print_options skip it instead of stopping
// there, so a record added after it is still found.
void cmdutils::terminate_options() {
    add_option({nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr});
}

void cmdutils::register_options(bool terminate) {
    // OPTF_EXIT is only the default: an entry that passes its own flags must name it again, as the
    // help entries do. That is why setting a log level does not end in exit_program. The records
    // bind `this`, so they are valid only for this object.
    auto info = [this](const char* name, option_op op, const char* help, int flags = OPTF_EXIT,
                       const char* argname = nullptr) {
        add_option({name, flags, this, nullptr, op, help, argname});
    };
    info("L", &cmdutils::show_license, "show license");
    // parse_options strips one dash, so "--help" arrives as "-help" and needs its own entry.
    for (const char* name : {"h", "?", "help", "-help"})
        info(name, &cmdutils::show_help, "show help", OPTF_EXIT | OPTF_OPTIONAL_ARG, "topic");
    info("version", &cmdutils::show_version, "show version");
    info("buildconf", &cmdutils::show_buildconf, "show build configuration");
    info("formats", &cmdutils::show_formats, "show available formats");
    info("devices", &cmdutils::show_devices, "show available devices");
    info("codecs", &cmdutils::show_codecs, "show available codecs");
    info("decoders", &cmdutils::show_decoders, "show available decoders");
    info("encoders", &cmdutils::show_encoders, "show available encoders");
    info("bsfs", &cmdutils::show_bsfs, "show available bit stream filters");
    info("protocols", &cmdutils::show_protocols, "show available protocols");
    info("filters", &cmdutils::show_filters, "show available filters");
    info("pix_fmts", &cmdutils::show_pix_fmts, "show available pixel formats");
    info("layouts", &cmdutils::show_layouts, "show standard channel layouts");
    info("sample_fmts", &cmdutils::show_sample_fmts, "show available audio sample formats");
    info("colors", &cmdutils::show_colors, "show available color names");
    info("loglevel", &cmdutils::opt_loglevel, "set logging level", OPTF_ARG, "loglevel");
    info("v", &cmdutils::opt_loglevel, "set logging level", OPTF_ARG, "loglevel");
    info("report", &cmdutils::opt_report, "generate a report", 0);
    info("max_alloc", &cmdutils::opt_max_alloc, "set maximum size of a single allocated block", OPTF_ARG, "bytes");
    info("cpuflags", &cmdutils::opt_cpuflags, "force specific cpu flags", OPTF_ARG | OPTF_EXPERT, "flags");
    add_option({"hide_banner", OPTF_BOOL | OPTF_EXPERT, nullptr, &hide_banner, nullptr, "do not show program banner",
                nullptr});
    if (terminate)
        terminate_options();
}

// Only the part before a colon counts: "b:v" looks for "b". The length check keeps "v" from
// matching "version". With duplicate names the record added first wins, and null means no record
// fits.
const option_record_st* cmdutils::find_option(const char* name) const {
    const size_t len = std::strcspn(name, ":");
    for (const option_record_st& po : m_options)
        if (po.name && std::strlen(po.name) == len && std::strncmp(po.name, name, len) == 0)
            return &po;
    return nullptr;
}

int cmdutils::split_command_line(const wchar_t* line) {
    // wcsncpy writes no terminator when the source fills the buffer, so the last character is set
    // by hand. A null line is treated as an empty one.
    std::wcsncpy(m_cmdline, line ? line : L"", kCommandLineChars - 1);
    m_cmdline[kCommandLineChars - 1] = L'\0';
    av_freep(&m_argv);
    m_argc = 0;

    const std::vector<std::string> args = wsh_commandLineToArgvUtf8(m_cmdline);
    // One block holds the pointers, a closing null pointer and the strings. With 8-byte pointers,
    // the arguments "a" and "bc" need 3 * 8 + 2 + 3 = 29 bytes. The zeroed allocation supplies the
    // null entry at argv[argc].
    size_t bytes = (args.size() + 1) * sizeof(char*);
    for (const std::string& a : args)
        bytes += a.size() + 1;
    m_argv = static_cast<char**>(av_mallocz(bytes));
    if (!m_argv)
        return 0;
    // The text starts behind the closing null pointer, and each string is copied with its
    // terminator.
    char* text = reinterpret_cast<char*>(m_argv + args.size() + 1);
    for (const std::string& a : args) {
        m_argv[m_argc++] = text;
        std::memcpy(text, a.c_str(), a.size() + 1);
        text += a.size() + 1;
    }
    return m_argc;
}

// The type flags are tested before the operation, so a record with both only has its variable
// written. The variable must have the type the flag names, because it is reached through a cast
// from void*.
int cmdutils::write_option(const option_record_st& po, const char* opt, const char* arg) {
    if (po.flags & OPTF_STRING) {
        // The copy is made before the old text is freed, so running out of memory leaves the old
        // value in place.
        char* copy = av_strdup(arg);
        if (!copy)
            return AVERROR(ENOMEM);
        char** target = static_cast<char**>(po.variable);
        av_freep(target);
        *target = copy;
    } else if (po.flags & (OPTF_INT | OPTF_BOOL)) {
        *static_cast<int*>(po.variable) = int(parse_number_or_die(opt, arg, OPTF_INT, INT_MIN, INT_MAX));
    } else if (po.flags & OPTF_INT64) {
        *static_cast<int64_t*>(po.variable) = int64_t(parse_number_or_die(opt, arg, OPTF_INT64, INT64_MIN, INT64_MAX));
    } else if (po.flags & OPTF_TIME) {
        *static_cast<int64_t*>(po.variable) = parse_time_or_die(opt, arg, 1);
    } else if (po.flags & OPTF_FLOAT) {
        *static_cast<float*>(po.variable) = float(parse_number_or_die(opt, arg, OPTF_FLOAT, -INFINITY, INFINITY));
    } else if (po.flags & OPTF_DOUBLE) {
        *static_cast<double*>(po.variable) = parse_number_or_die(opt, arg, OPTF_DOUBLE, -INFINITY, INFINITY);
    } else if (po.operation) {
        // A negative result is logged with the name as the user typed it and returned before the
        // OPTF_EXIT step, so a failed operation does not reach exit_program.
        const int ret = call_option(po, opt, arg);
        if (ret < 0) {
            char reason[AV_ERROR_MAX_STRING_SIZE];
            av_strerror(ret, reason, sizeof reason);
            av_log(nullptr, AV_LOG_ERROR, "Failed to set value '%s' for option '%s': %s\n", arg, opt, reason);
            return ret;
        }
    }
    // exit_program returns here, so the option still counts as successful and parsing goes on with
    // the next argument.
    if (po.flags & OPTF_EXIT)
        exit_program(0);
    return 0;
}

namespace {

// An optional argument is a help topic of the form kind=name, never an option or a file name.
bool takes_topic(const char* arg) {
    return arg && arg[0] != '-' && std::strchr(arg, '=');
}

}  // namespace

// `opt` comes without its leading dash, and `arg` is simply whatever follows on the command line,
// or null at its end. Whether that argument really belonged to the option is told by the result: 1
// makes the caller skip it, 0 leaves it to be parsed by itself.
int cmdutils::parse_option(const char* opt, const char* arg) {
    const option_record_st* po = find_option(opt);
    if (po && (po->flags & OPTF_BOOL)) {
        arg = "1";
    } else if (!po && opt[0] == 'n' && opt[1] == 'o') {
        // "nohide_banner" has no record of its own, so "hide_banner" is looked up and written as
        // 0. The prefix works for booleans only: "noreport" finds a record that is not one and is
        // treated as unknown.
        po = find_option(opt + 2);
        if (po && (po->flags & OPTF_BOOL))
            arg = "0";
        else
            po = nullptr;
    }
    // A record named "default", if the table has one, receives the unknown option under its
    // original name, since `opt` is not changed.
    if (!po)
        po = find_option("default");
    if (!po) {
        av_log(nullptr, AV_LOG_ERROR, "Unrecognized option '%s'\n", opt);
        return AVERROR(EINVAL);
    }
    if ((po->flags & OPTF_ARG) && !arg) {
        av_log(nullptr, AV_LOG_ERROR, "Missing argument for option '%s'\n", opt);
        return AVERROR(EINVAL);
    }
    // A tool would have ended after the help; here the topic must not become the input file.
    const bool takes_optional = (po->flags & OPTF_OPTIONAL_ARG) && takes_topic(arg);
    // For "-h movie.mkv" the argument is no topic, so it is dropped here and the result is 0,
    // which leaves movie.mkv to the positional handler. For "-h decoder=h264" the topic is passed
    // on and the result is 1.
    if ((po->flags & OPTF_OPTIONAL_ARG) && !takes_optional)
        arg = nullptr;
    const int ret = write_option(*po, opt, arg);
    if (ret < 0)
        return ret;
    return (po->flags & OPTF_ARG) || takes_optional ? 1 : 0;
}

// Starts at 1 because argv[0] is the program name. A lone "-" counts as a positional argument, and
// positional arguments are skipped when no handler is given.
int cmdutils::parse_options(int argc, char** argv, int (cmdutils::*positional)(const char* arg)) {
    bool options_ended = false;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (!options_ended && a[0] == '-' && a[1]) {
            if (std::strcmp(a, "--") == 0) {
                // From here on even arguments with a leading dash are positional, which lets a
                // file name start with one.
                options_ended = true;
                continue;
            }
            const int ret = parse_option(a + 1, i + 1 < argc ? argv[i + 1] : nullptr);
            if (ret < 0)
                return ret;
            // Steps over a consumed argument: for "-v quiet a.mkv" the option at index 1 returns
            // 1, so the loop continues at index 3 with a.mkv.
            i += ret;
        } else if (positional) {
            const int ret = (this->*positional)(a);
            if (ret < 0)
                return ret;
        }
    }
    return 0;
}

// The index of the argument that names the option (exactly, or after "no" for a boolean), or 0.
int cmdutils::locate_option(int argc, char** argv, const char* name) const {
    for (int i = 1; i < argc; ++i) {
        const char* opt = argv[i];
        if (opt[0] != '-' || !opt[1])
            continue;
        ++opt;
        const option_record_st* po = find_option(opt);
        // Follows the "no" rule of parse_option, then moves past the prefix so that the comparison
        // below sees the plain name.
        if (!po && opt[0] == 'n' && opt[1] == 'o') {
            const option_record_st* negated = find_option(opt + 2);
            if (negated && (negated->flags & OPTF_BOOL)) {
                po = negated;
                opt += 2;
            }
        }
        if (std::strcmp(opt, name) == 0 || (po && std::strcmp(po->name, name) == 0))
            return i;
        // Steps over the value of an option that is not the one wanted, so that a value such as
        // "-report" is not mistaken for an option. This has to agree with what parse_option
        // consumes.
        if (po && ((po->flags & OPTF_ARG) || ((po->flags & OPTF_OPTIONAL_ARG) && i + 1 < argc && takes_topic(argv[i + 1]))))
            ++i;
    }
    return 0;
}

// Runs ahead of parse_options so that messages logged during parsing already obey the level and
// reach the report. Nothing is removed from argv, so the same options are met again in the real
// parse. If both spellings are present, "loglevel" is used here whatever their order.
void cmdutils::prescan_options(int argc, char** argv) {
    int idx = locate_option(argc, argv, "loglevel");
    if (!idx)
        idx = locate_option(argc, argv, "v");
    if (idx && idx + 1 < argc)
        opt_loglevel("loglevel", argv[idx + 1]);

    // The variable alone is enough to open a report, even without -report. It is null when only
    // the option was given.
    const char* env = std::getenv("FFREPORT");
    if (locate_option(argc, argv, "report") || env) {
        if (report_file_open(env, kProgramName) >= 0)
            report_file_write_command_line(argc, argv);
    }
    if (locate_option(argc, argv, "hide_banner"))
        hide_banner = 1;
}

int cmdutils::opt_report(const char*, const char*) {
    return report_file_open(std::getenv("FFREPORT"), kProgramName);
}

double parse_number_or_die(const char* context, const char* numstr, int type, double min, double max) {
    char* tail = nullptr;
    // av_strtod also takes unit suffixes, so "2k" gives 2000. The tail must reach the end of the
    // text: "2x" is refused.
    const double d = av_strtod(numstr, &tail);
    // The first failed check picks the message. INT64_MAX rounds up to 2^63 as a double, so the
    // range check lets 2^63 through and the int64 check must stop it before the cast overflows.
    // For OPTF_INT, "1.5" becomes 1 after the cast, differs from 1.5 and is refused.
    const char* error;
    if (tail == numstr || *tail)
        error = "Expected number for %s but found: %s\n";
    else if (d < min || d > max)
        error = "The value for %s was %s which is not within %f - %f\n";
    else if (type == OPTF_INT64 && (d >= 0x1p63 || double(int64_t(d)) != d))
        error = "Expected int64 for %s but found %s\n";
    else if (type == OPTF_INT && double(int(d)) != d)
        error = "Expected int for %s but found %s\n";
    else
        return d;
    // All formats share this call: those without a range ignore the two extra arguments, which
    // printf allows.
    fatal_box("parse_number_or_die()", error, context, numstr, min, max);
    return 0;
}

// The result is in microseconds: as a duration, "01:30" gives 90000000. With `is_duration` 0 the
// text is read as a date instead.
int64_t parse_time_or_die(const char* context, const char* timestr, int is_duration) {
    int64_t us = 0;
    if (av_parse_time(&us, timestr, is_duration) < 0) {
        fatal_box("parse_time_or_die()", "Invalid %s specification for %s: %s\n", is_duration ? "duration" : "date",
                  context, timestr);
        return AV_NOPTS_VALUE;
    }
    return us;
}

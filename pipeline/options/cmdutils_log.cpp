// Log level, allocation limit and CPU-flag options.
#include "cmdutils.h"
#include "ffmpeg_log.h"

#include <qx/support/message_box.h>

#include <cstdlib>
#include <cstring>

namespace {

struct log_level_name {
    const char* name;
    int level;
};

const log_level_name kLogLevels[] = {
    {"quiet", AV_LOG_QUIET},     {"panic", AV_LOG_PANIC}, {"fatal", AV_LOG_FATAL},
    {"error", AV_LOG_ERROR},     {"warning", AV_LOG_WARNING}, {"info", AV_LOG_INFO},
    {"verbose", AV_LOG_VERBOSE}, {"debug", AV_LOG_DEBUG}, {"trace", AV_LOG_TRACE},
};

}  // namespace

int cmdutils::opt_loglevel(const char*, const char* arg) {
    // A host that sets FFmpeg's level asks for FFmpeg's own output too.
    ffmpeg_log_to_stderr(true);
    // The form is "repeat", "repeat+level" or "level". For "repeat+verbose" the skip flag is
    // cleared, the first seven characters are passed over and "verbose" is looked up in the table.
    const char* level = arg;
    int flags = av_log_get_flags();
    if (std::strstr(arg, "repeat"))
        flags &= ~AV_LOG_SKIP_REPEATED;
    else
        flags |= AV_LOG_SKIP_REPEATED;
    // Set before the level is looked at, so the repeat setting takes effect even when the level is
    // left alone.
    av_log_set_flags(flags);
    if (std::strncmp(level, "repeat", 6) == 0) {
        level += 6;
        if (*level == '+')
            ++level;
        if (!*level)
            return 0;  // only "repeat": the level stays
    }
    for (const log_level_name& l : kLogLevels) {
        if (std::strcmp(l.name, level) == 0) {
            av_log_set_level(l.level);
            return 0;
        }
    }
    char* tail = nullptr;
    // Text that is no level name may be a decimal number, negative ones included. `tail` shows
    // whether the whole text was used.
    const long number = std::strtol(level, &tail, 10);
    if (tail == level || *tail) {
        av_log(nullptr, AV_LOG_FATAL, "Invalid loglevel \"%s\". Possible levels are numbers or:\n", arg);
        for (const log_level_name& l : kLogLevels)
            av_log(nullptr, AV_LOG_FATAL, "\"%s\"\n", l.name);
        QXL_MessageBoxA("Invalid loglevel", "cmdutils", QX_MB_OK | QX_MB_ICONERROR);
    }
    av_log_set_level(int(number));
    return 0;
}

// Takes plain decimal bytes without the unit suffixes parse_number_or_die knows. Bad text leaves
// the limit unchanged and returns 0, so parsing continues.
int cmdutils::opt_max_alloc(const char*, const char* arg) {
    char* tail = nullptr;
    const unsigned long long max = std::strtoull(arg, &tail, 10);
    if (tail == arg || *tail) {
        fatal_box("opt_max_alloc()", "Invalid max_alloc \"%s\".\n", arg);
        return 0;
    }
    av_max_alloc(size_t(max));
    return 0;
}

int cmdutils::opt_cpuflags(const char*, const char* arg) {
    // Starts from the flags in effect, so that "+name" or "-name" changes a single capability and
    // keeps the others. A parse error is returned for write_option to log, and nothing is forced.
    unsigned flags = unsigned(av_get_cpu_flags());
    const int ret = av_parse_cpu_caps(&flags, arg);
    if (ret < 0)
        return ret;
    av_force_cpu_flags(int(flags));
    return 0;
}

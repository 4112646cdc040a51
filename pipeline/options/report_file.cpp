/*
 * Keeps one process-wide report file that receives a copy of the FFmpeg log. Opening parses the
 * settings, builds the file name, stores the file under the lock and then installs a log callback,
 * which first passes each message to the routed log and then writes it to the file if its level
 * allows. Closing puts the routed callback back before the file goes away. The mutex is not
 * recursive and the callback takes it, so av_log must not be called while it is held.
 */
#include "report_file.h"

#include "cmdutils.h"
#include "ffmpeg.h"
#include "ffmpeg_log.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>

namespace {

constexpr int kDefaultReportLevel = AV_LOG_INFO;

// The open report; m_lock guards the file and its level, which the log callback of any thread uses.
struct report_state {
    std::mutex lock;
    FILE* file = nullptr;
    int level = kDefaultReportLevel;

    ~report_state() {
        if (file) {
            av_log_set_callback(av_log_default_callback);  // unload: nothing of ours may be called
            std::fclose(file);
        }
    }
};

// A function-local static is built on first use, even with several threads arriving at once, and
// destroyed at exit or unload.
report_state& report() {
    static report_state state;
    return state;
}

void report_log_callback(void* avcl, int level, const char* fmt, va_list args) {
    va_list copy;
    // ffmpeg_log_route consumes args, and a va_list cannot be read twice, so the file's line is
    // formatted from this copy.
    va_copy(copy, args);
    ffmpeg_log_route(avcl, level, fmt, args);
    report_state& r = report();
    {
        std::lock_guard hold(r.lock);
        if (r.file && level <= r.level) {
            // Remembers between calls whether the last text ended a line, so a message logged in
            // pieces gets its prefix once.
            static int print_prefix = 1;  // guarded by r.lock
            char line[1024];
            av_log_format_line(avcl, level, fmt, copy, line, sizeof line, &print_prefix);
            std::fputs(line, r.file);
            // Flushed per message so that the report is complete up to the last message if the
            // process dies.
            std::fflush(r.file);
        }
    }
    va_end(copy);
}

std::tm local_now() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    return tm;
}

bool is_plain(unsigned char c) {
    // Plain are + , - . / the digits and the colon, then @, the capitals, the underscore and the
    // small letters. A space is not, so it forces quotes.
    return (c >= 0x2B && c <= 0x3A) || (c >= 0x40 && c <= 0x5A) || c == 0x5F || (c >= 0x61 && c <= 0x7A);
}

}  // namespace

// Reads the template left to right and takes the time once. "%%p" gives "%p", because the first
// pair is consumed before the p is seen; a lone or unknown % is copied as it stands.
std::string report_file_name(const char* name_template, const char* program) {
    const std::tm tm = local_now();
    std::string name;
    for (const char* p = name_template; *p; ++p) {
        if (p[0] == '%' && p[1] == 'p') {
            name += program;
            ++p;
        } else if (p[0] == '%' && p[1] == 't') {
            char stamp[32];
            std::snprintf(stamp, sizeof stamp, "%04d%02d%02d-%02d%02d%02d", tm.tm_year + 1900, tm.tm_mon + 1,
                          tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
            name += stamp;
            ++p;
        } else if (p[0] == '%' && p[1] == '%') {
            name += '%';
            ++p;
        } else {
            name += *p;
        }
    }
    return name;
}

std::string report_quote_argument(const char* arg) {
    // An empty argument counts as not plain and is written as "", or it would vanish from the
    // line.
    bool plain = *arg != '\0';
    for (const char* p = arg; *p; ++p)
        plain = plain && is_plain(static_cast<unsigned char>(*p));
    if (plain)
        return arg;
    std::string out = "\"";
    for (const char* p = arg; *p; ++p) {
        // Without the unsigned type, bytes from 0x80 up could be negative and print as more than
        // two hex digits.
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c < 0x20 || c >= 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        } else {
            if (c == '"' || c == '$' || c == '\\' || c == '`')
                out += '\\';
            out += char(c);
        }
    }
    return out + "\"";
}

int report_file_open(const char* env, const char* program) {
    {
        report_state& r = report();
        std::lock_guard hold(r.lock);
        if (r.file)
            return 0;
    }
    std::string name_template = "%p-%t.log";
    int level = kDefaultReportLevel;
    int parsed = 0;
    while (env && *env) {
        char* key = nullptr;
        char* value = nullptr;
        const int ret = av_opt_get_key_value(&env, "=", ":", 0, &key, &value);
        if (ret < 0) {
            // Text with no leading key=value pair, such as "1", just means the defaults; only a
            // failure after a good pair is reported.
            if (parsed) {
                char reason[AV_ERROR_MAX_STRING_SIZE];
                av_strerror(ret, reason, sizeof reason);
                av_log(nullptr, AV_LOG_ERROR, "Failed to parse FFREPORT environment variable: %s\n", reason);
            }
            break;
        }
        // Steps over the colon that ended the pair; at the end of the text there is none.
        if (*env)
            ++env;
        ++parsed;
        if (std::strcmp(key, "file") == 0) {
            name_template = value;
        } else if (std::strcmp(key, "level") == 0) {
            char* tail = nullptr;
            errno = 0;
            const long v = std::strtol(value, &tail, 10);
            if (tail == value || *tail || errno || v < AV_LOG_QUIET || v > AV_LOG_TRACE)
                fatal_box("init_report()", "Invalid report file level\n");
            else
                level = int(v);
        } else {
            av_log(nullptr, AV_LOG_ERROR, "Unknown key '%s' in FFREPORT\n", key);
        }
        av_free(key);
        av_free(value);
    }

    const std::string filename = report_file_name(name_template.c_str(), program);
    FILE* file = std::fopen(filename.c_str(), "we");
    if (!file) {
        // Saved first, because logging may change errno.
        const int error = errno;
        av_log(nullptr, AV_LOG_ERROR, "Failed to open report \"%s\": %s\n", filename.c_str(), std::strerror(error));
        return AVERROR(error);
    }
    report_state& r = report();
    {
        std::lock_guard hold(r.lock);
        r.file = file;
        r.level = level;
    }
    av_log_set_callback(report_log_callback);
    const std::tm tm = local_now();
    av_log(nullptr, AV_LOG_INFO, "%s started on %04d-%02d-%02d at %02d:%02d:%02d\nReport written to \"%s\"\n",
           program, tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
           filename.c_str());
    return 0;
}

void report_file_write_command_line(int argc, char** argv) {
    report_state& r = report();
    std::lock_guard hold(r.lock);
    if (!r.file)
        return;
    std::string line = "Command line:\n";
    for (int i = 0; i < argc; ++i) {
        line += report_quote_argument(argv[i]);
        line += i < argc - 1 ? ' ' : '\n';
    }
    std::fputs(line.c_str(), r.file);
    std::fflush(r.file);
}

void report_file_restore_log_callback() {
    report_state& r = report();
    std::lock_guard hold(r.lock);
    av_log_set_callback(r.file ? report_log_callback : ffmpeg_log_route);
}

void report_file_close() {
    // The callback is replaced before the file closes; a thread already inside the old one waits
    // for the lock and then finds a null file.
    av_log_set_callback(ffmpeg_log_route);
    report_state& r = report();
    std::lock_guard hold(r.lock);
    if (r.file)
        std::fclose(r.file);
    r.file = nullptr;
    r.level = kDefaultReportLevel;
}

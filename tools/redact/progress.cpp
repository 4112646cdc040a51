/*
 * Turns a count of finished frames into a bar, log lines or observer calls. Each update() takes
 * one clock reading and holds it against separate times for the observer and the display, so
 * either can be due without the other. The remaining time comes from the mean rate since
 * construction, and finish() closes an open bar line before other text follows.
 */
#include "progress.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include <chrono>
#include <cmath>

namespace qx_redact {
namespace {

constexpr double kBarRedrawSeconds = 0.1;    // smooth enough, and cheap on a slow terminal
constexpr double kLineEverySeconds = 5.0;    // a log file gets a line now and then, not per frame
constexpr double kObserverEverySeconds = 0.2; // an observer may be slow (a Python callback)
constexpr int kBarWidth = 30;
constexpr int kDefaultColumns = 80;
constexpr int kMinBarWidth = 5;  // a narrower bar tells nothing: the line goes without one

double monotonic_seconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

ProgressStyle progress_style_for(std::FILE* stream, bool quiet) {
    if (quiet) return ProgressStyle::silent;
    return isatty(fileno(stream)) ? ProgressStyle::bar : ProgressStyle::lines;
}

std::string format_duration(double seconds) {
    // Written as a negated test so that NaN, which fails every comparison, also gives the
    // placeholder. Below, 65 seconds gives 1:05 and 3725 gives 1:02:05.
    if (!(seconds >= 0) || std::isinf(seconds)) return "--:--";
    const long total = std::lround(seconds);
    char text[32];
    if (total >= 3600)
        std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", total / 3600, total / 60 % 60, total % 60);
    else
        std::snprintf(text, sizeof text, "%ld:%02ld", total / 60, total % 60);
    return text;
}

// Members are initialised in the order the class declares them: m_clock has to precede m_start,
// which calls it, and m_start has to precede m_last_shown. The far past value lets a bar appear at
// the first update.
ProgressReporter::ProgressReporter(std::FILE* out, ProgressStyle style, long long total_frames, Clock clock,
                                   std::string stage, ProgressObserver observer)
    : m_out(out),
      m_style(style),
      m_total(total_frames),
      m_clock(clock ? std::move(clock) : Clock(monotonic_seconds)),
      m_stage_name(stage),
      m_stage(stage.empty() ? stage : stage + ": "),
      m_observer(std::move(observer)),
      m_start(m_clock()),
      // A log gets its first line after a few seconds, when the rate means something.
      m_last_shown(style == ProgressStyle::lines ? m_start : -1e9) {}

ProgressReporter::~ProgressReporter() { finish(); }

double ProgressReporter::elapsed() const { return m_clock() - m_start; }

double ProgressReporter::frames_per_second() const {
    const double t = elapsed();
    return t > 0 ? m_done / t : 0.0;
}

std::string ProgressReporter::line() const {
    const double fps = frames_per_second();
    // Before any frame is done the rate is 0, and -1 makes format_duration() print the
    // placeholder.
    const double left = fps > 0 ? (m_total - m_done) / fps : -1;
    const int percent = m_total > 0 ? static_cast<int>(100.0 * m_done / m_total) : 0;
    char text[160];
    std::snprintf(text, sizeof text, "%lld/%lld frames (%d%%), %.1f fps, %s left", m_done, m_total, percent, fps,
                  format_duration(left).c_str());
    return m_stage + text;
}

// In 80 columns room is 79: a text of 60 leaves a bar of 79 - 60 - 3 = 16, and 50 of 200 frames
// fill 4 of it. A text of 72 would leave 4, below the minimum, so it goes out without a bar.
std::string fitted_bar(const std::string& text, long long done, long long total, int columns) {
    const int room = std::max(1, columns - 1);
    const int text_width = static_cast<int>(text.size());
    const int width = std::min(kBarWidth, room - text_width - 3);  // "[", "] "
    if (width < kMinBarWidth) return text.substr(0, static_cast<size_t>(room));
    const int filled = total > 0 ? static_cast<int>(static_cast<long long>(width) * std::min(done, total) / total) : 0;
    std::string bar(static_cast<size_t>(filled), '#');
    bar.append(static_cast<size_t>(width - filled), '.');
    return "[" + bar + "] " + text;
}

int terminal_columns(std::FILE* stream) {
    struct winsize size {};
    if (::ioctl(fileno(stream), TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
    if (const char* columns = std::getenv("COLUMNS")) {
        const int n = std::atoi(columns);
        if (n > 0) return n;
    }
    return kDefaultColumns;
}

void ProgressReporter::update(long long done) {
    m_done = done;
    const double now = m_clock();
    const bool last = done >= m_total;
    // Comes before the silent return, so an observer is still called in a quiet run.
    if (m_observer && (last || now - m_last_heard >= kObserverEverySeconds)) {
        m_observer(m_stage_name, done, m_total);
        m_last_heard = now;
    }
    if (m_style == ProgressStyle::silent) return;
    if (m_style == ProgressStyle::bar) {
        if (!last && now - m_last_shown < kBarRedrawSeconds) return;
        // \33[K clears what a longer earlier line left behind.
        std::fprintf(m_out, "\r%s\33[K", fitted_bar(line(), m_done, m_total, terminal_columns(m_out)).c_str());
        m_bar_open = true;
    } else {
        // The last frame gets no exception here, unlike the bar: a pass shorter than the interval
        // logs no line.
        if (now - m_last_shown < kLineEverySeconds) return;
        std::fprintf(m_out, "qx-redact: %s\n", line().c_str());
    }
    std::fflush(m_out);
    m_last_shown = now;
}

void ProgressReporter::finish() {
    // The flag makes a second call harmless, as happens when the destructor follows an explicit
    // finish().
    if (m_bar_open) {
        std::fputc('\n', m_out);
        std::fflush(m_out);
        m_bar_open = false;
    }
}

}  // namespace qx_redact

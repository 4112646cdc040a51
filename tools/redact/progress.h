// Progress of a run on standard error: a bar redrawn in place on a terminal, a plain line every
// few seconds when standard error is a file or pipe, nothing when quiet.
// Used by the main thread only.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

namespace qx_redact {

enum class ProgressStyle { bar, lines, silent };

// Hears a run's progress beside what is shown: the pass ("reading", "tracking", "writing"), frames
// done and frames in the pass, a few times a second and at the end of each pass.
using ProgressObserver = std::function<void(const std::string& stage, long long done, long long total)>;

// The style a run uses: silent when quiet, else a bar when `stream` is a terminal.
ProgressStyle progress_style_for(std::FILE* stream, bool quiet);

// "1:05", "12:00:03"; "--:--" for a negative or unknown time.
std::string format_duration(double seconds);

// The bar line for `text` at `done` of `total`, fitted into a terminal `columns` wide (one column
// is left free, so the cursor does not wrap): the bar shrinks first (to nothing), then the text
// is cut.
std::string fitted_bar(const std::string& text, long long done, long long total, int columns);

// The width of the terminal `stream` writes to: its window size, else $COLUMNS, else 80.
int terminal_columns(std::FILE* stream);

class ProgressReporter {
public:
    using Clock = std::function<double()>;  // seconds on a monotonic clock

    // `stage` names the pass when a run makes several ("tracking"); it leads each line.
    ProgressReporter(std::FILE* out, ProgressStyle style, long long total_frames, Clock clock = {},
                     std::string stage = {}, ProgressObserver observer = {});
    ~ProgressReporter();
    ProgressReporter(const ProgressReporter&) = delete;
    ProgressReporter& operator=(const ProgressReporter&) = delete;

    // `done` frames of the total are finished.
    void update(long long done);
    // Ends the bar's line (the summary follows on its own line).
    void finish();

    double elapsed() const;
    double frames_per_second() const;

private:
    std::string line() const;

    std::FILE* m_out;
    ProgressStyle m_style;
    long long m_total;
    Clock m_clock;
    std::string m_stage_name;
    std::string m_stage;
    ProgressObserver m_observer;
    double m_start;
    double m_last_shown;
    double m_last_heard = -1e9;
    long long m_done = 0;
    bool m_bar_open = false;
};

}  // namespace qx_redact

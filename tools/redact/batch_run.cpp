/*
 * Runs a manifest in two phases: reading and checking come first, and a single problem there stops
 * the batch before a row is started. Then one chosen row or the whole list goes through run_row(),
 * which reports the outcome and hands back the run's exit code. run_all() sorts those codes into
 * done, unsure and failed and goes on after a failure, but an interruption ends its loop. Row
 * numbers shown to the user count from 1, indexes into m_rows from 0.
 */
#include "batch_run.h"

#include <algorithm>
#include <csignal>
#include <chrono>
#include <string>
#include <vector>

#include "batch_check.h"
#include "batch_manifest.h"
#include "exit_codes.h"
#include "progress.h"
#include "redact_run.h"

namespace qx_redact {
namespace {

// A run ended by a signal gives 128 plus the signal's number: 130 for SIGINT, 143 for SIGTERM.
bool is_interruption(int code) { return code == 128 + SIGINT || code == 128 + SIGTERM; }

std::string outcome_text(int code) {
    if (code == kExitOk) return "done";
    if (code == kExitUnsure) return "written, some frames unsure (exit " + std::to_string(code) + ")";
    if (is_interruption(code)) return "interrupted, nothing written";
    return "failed (exit " + std::to_string(code) + ")";
}

std::string numbers_text(const std::vector<int>& numbers) {
    std::string text;
    for (int n : numbers) text += (text.empty() ? "" : ", ") + std::to_string(n);
    return text;
}

// The whole batch's exit code from the codes of the rows it ran.
int batch_code(int done, int unsure, int failed) {
    // An unsure row counts as written: 0 done, 1 unsure and 2 failed give kExitBatchPartial, while
    // 3 failed alone give kExitBatchNone.
    if (failed == 0) return unsure == 0 ? kExitOk : kExitUnsure;
    return done + unsure == 0 ? kExitBatchNone : kExitBatchPartial;
}

// One --batch run, on the main thread (each row's run makes its own threads).
class Batch {
public:
    Batch(const BatchRequest& b, const RedactOptions& common, std::FILE* out, std::FILE* err)
        : m_b(b), m_common(common), m_out(out), m_err(err) {}

    int go() {
        std::vector<ManifestProblem> problems;
        const bool sound = read_manifest(m_b.manifest, &m_rows, &problems);
        // Asked just of a sound manifest, since bad rows are missing from m_rows and the count
        // would be too low. Row 0, meaning the whole batch, passes.
        if (sound && static_cast<size_t>(m_b.row) > m_rows.size()) {
            std::fprintf(m_err, "qx-redact: --row %d: %s has %zu rows (counted from 1)\n", m_b.row,
                         m_b.manifest.c_str(), m_rows.size());
            return kExitUsage;
        }
        // The sound rows are checked also when others are not, so that one look at the manifest
        // shows every mistake; but a job of one row cannot know its row among bad ones.
        if (sound || m_b.row == 0) {
            std::vector<ManifestProblem> more = check_rows(m_b.manifest, m_rows, m_common, m_b.row);
            problems.insert(problems.end(), more.begin(), more.end());
        }
        std::stable_sort(problems.begin(), problems.end(),
                         [](const ManifestProblem& a, const ManifestProblem& b) { return a.line < b.line; });
        for (const ManifestProblem& p : problems) std::fprintf(m_err, "qx-redact: %s\n", p.message.c_str());
        if (!problems.empty()) return problems.front().code;
        if (m_b.check_only) {
            // Just the number goes to m_out, so a script can read it; messages go to m_err.
            std::fprintf(m_out, "%zu\n", m_b.row > 0 ? size_t{1} : m_rows.size());
            return kExitOk;
        }
        if (m_b.row > 0) return run_row(static_cast<size_t>(m_b.row - 1));
        return run_all();
    }

private:
    int run_row(size_t r) {
        const int code = run_redaction(row_options(m_common, m_rows[r]), m_err);
        // Quiet silences a row that is done, not one that is unsure, failed or interrupted.
        if (!m_common.quiet || code != kExitOk)
            std::fprintf(m_err, "qx-redact: row %zu of %zu (%s:%d): %s\n", r + 1, m_rows.size(), m_b.manifest.c_str(),
                         m_rows[r].line, outcome_text(code).c_str());
        return code;
    }

    int run_all() {
        const auto started = std::chrono::steady_clock::now();
        int done = 0;
        std::vector<int> unsure, failed;
        for (size_t r = 0; r < m_rows.size(); ++r) {
            const int code = run_row(r);
            // Going on would start the next row after a request to stop. The signal's code is
            // returned unchanged, without the summary.
            if (is_interruption(code)) {
                std::fprintf(m_err,
                             "qx-redact: batch %s interrupted at row %zu of %zu; the rows after it were not run\n",
                             m_b.manifest.c_str(), r + 1, m_rows.size());
                return code;
            }
            const int number = static_cast<int>(r + 1);
            if (code == kExitOk) ++done;
            else (code == kExitUnsure ? unsure : failed).push_back(number);
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        const int code = batch_code(done, static_cast<int>(unsure.size()), static_cast<int>(failed.size()));
        if (m_common.quiet && code == kExitOk) return code;
        std::fprintf(m_err, "qx-redact: batch %s: %zu rows in %s: %d done, %zu unsure, %zu failed\n",
                     m_b.manifest.c_str(), m_rows.size(), format_duration(seconds).c_str(), done, unsure.size(),
                     failed.size());
        if (!unsure.empty()) std::fprintf(m_err, "qx-redact: unsure rows: %s\n", numbers_text(unsure).c_str());
        if (!failed.empty())
            std::fprintf(m_err, "qx-redact: failed rows: %s (--row N runs one again)\n", numbers_text(failed).c_str());
        return code;
    }

    // References, so both must outlive the Batch; run_batch() keeps to this by using a temporary
    // within its own call.
    const BatchRequest& m_b;
    const RedactOptions& m_common;
    std::FILE* m_out;
    std::FILE* m_err;
    std::vector<ManifestRow> m_rows;
};

}  // namespace

int run_batch(const BatchRequest& batch, const RedactOptions& common, std::FILE* out, std::FILE* err) {
    return Batch(batch, common, out, err).go();
}

}  // namespace qx_redact

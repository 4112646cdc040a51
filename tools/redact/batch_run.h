// qx-redact --batch: the rows of a manifest run one after another, each exactly as a single run
// with its own INPUT, -o and --target would, after every row has been checked.
#pragma once

#include <cstdio>

#include "options.h"

namespace qx_redact {

// Checks the manifest of `batch` and runs its rows (only `batch.row` when set) with `common` as
// their other options. --check prints the number of rows to `out`. Errors and summaries go to
// `err`. Returns an ExitCode: that of the run for one row; for several, 0 when all were done,
// kExitUnsure when all were written and some were unsure, kExitBatchPartial or kExitBatchNone
// when some or all failed; the first problem's code when a check fails (then nothing runs).
int run_batch(const BatchRequest& batch, const RedactOptions& common, std::FILE* out, std::FILE* err);

}  // namespace qx_redact

// One run of qx-redact from checked options to the finished OUTPUT.
#pragma once

#include <cstdio>
#include <optional>

#include "options.h"
#include "run_failure.h"

namespace qx_redact {

// Runs the job; errors go to `err` as one line each. Returns an ExitCode (exit_codes.h).
int run_redaction(const RedactOptions& options, std::FILE* err);

// The checks of a run that need no video (OUTPUT's name and container, INPUT readable, no file
// of the run replacing INPUT or another one); the first problem found, or nothing.
std::optional<RunFailure> check_run_paths(const RedactOptions& options);

}  // namespace qx_redact

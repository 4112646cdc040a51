// One run of qx-redact from checked options to the finished OUTPUT.
#pragma once

#include <cstdio>

#include "options.h"

namespace qx_redact {

// Runs the job; errors go to `err` as one line each. Returns an ExitCode (exit_codes.h).
int run_redaction(const RedactOptions& options, std::FILE* err);

}  // namespace qx_redact

// qx-redact --pick: the user drags the targets' boxes in a window on INPUT's frames; they are
// printed as --target arguments, or with -o handed to a run of the redaction.
#pragma once

#include <cstdio>

#include "options.h"

namespace qx_redact {

// Runs the pick; the arguments go to `out` (one line), errors to `err` as one line each.
// Returns an ExitCode (exit_codes.h): kExitCancelled when the user closed the window
// without accepting, kExitUsage when no window can be opened.
int run_pick(const RedactOptions& options, std::FILE* out, std::FILE* err);

}  // namespace qx_redact

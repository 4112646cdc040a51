// The manifest of `qx-redact --batch`: a CSV file whose header names the columns input, output and
// targets (in any order), then one row per video. `targets` holds --target arguments separated by
// spaces or semicolons; a relative path is taken from the manifest's folder, so a manifest and its
// videos can move together.
#pragma once

#include <string>
#include <vector>

#include "options.h"

namespace qx_redact {

struct ManifestRow {
    int line = 0;  // in the manifest, counted from 1, for error lines
    std::string input;
    std::string output;
    std::vector<TargetSpec> targets;
};

// One thing wrong with a manifest: its line (0 for the file as a whole), the exit code it gives and
// the error line, which begins with path:line.
struct ManifestProblem {
    int line = 0;
    int code = 0;
    std::string message;
};

// Reads and checks the form of `path`. Adds every problem found to `problems`; false when there
// is any (`rows` then holds the rows that were sound).
bool read_manifest(const std::string& path, std::vector<ManifestRow>* rows, std::vector<ManifestProblem>* problems);

}  // namespace qx_redact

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

// Reads and checks the form of `path`. Every problem found is one line naming path:line;
// false when there is any (`rows` then holds the rows that were sound).
bool read_manifest(const std::string& path, std::vector<ManifestRow>* rows, std::vector<std::string>* problems);

}  // namespace qx_redact

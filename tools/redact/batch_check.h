// The checks a --batch run makes on every row before it works on any: each row's own files as a
// single run checks them, and no row writing over another row's input or output.
#pragma once

#include <string>
#include <vector>

#include "batch_manifest.h"
#include "options.h"

namespace qx_redact {

// The options of a row's run: `common` with the row's INPUT, OUTPUT and targets.
RedactOptions row_options(const RedactOptions& common, const ManifestRow& row);

// Every problem of `rows` (of the manifest `manifest`). The files of
// one row are checked for row number `only` (counted from 1), of every row when `only` is 0;
// outputs are checked against the inputs and outputs of all rows either way, so that jobs spread
// over machines cannot write over each other's files.
std::vector<ManifestProblem> check_rows(const std::string& manifest, const std::vector<ManifestRow>& rows,
                                        const RedactOptions& common, int only);

}  // namespace qx_redact

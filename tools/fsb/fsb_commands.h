// The commands of qx-fsb. Each writes its errors as one line "qx-fsb: ..." to standard error and
// returns an exit code of qx-redact's table (redact/exit_codes.h).
#pragma once

#include "fsb_layout.h"

#include <optional>
#include <string>

namespace qx_fsb {

struct export_options_st {
    std::string output;
    int crf = 18;
    std::optional<int> from, to;  // frame range, both ends included
    bool quiet = false;
};

int run_info(const std::string& file, const layout_options_st& layout);
// One CSV line per frame to `output` (standard output when empty).
int run_telemetry(const std::string& file, const layout_options_st& layout, const std::string& output);
int run_frame(const std::string& file, const layout_options_st& layout, int frame, const std::string& output);
int run_export(const std::string& file, const layout_options_st& layout, const export_options_st& options);

}  // namespace qx_fsb

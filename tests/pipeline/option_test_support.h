// A player option object parsed from a wide command line, as the player's run entry does it.
#pragma once

#include "user_opts.h"

#include <string>

namespace qx_test {

struct parsed_options {
    UserOpts opts;
    int result = 0;
    std::string boxes;  // standard error while parsing: error boxes and FFmpeg log lines

    explicit parsed_options(const wchar_t* line);
};

// A field of the option object or an entry of one of its dictionaries, as text: "fast",
// "input", "codec_opts.threads", ... Unknown fields give "?"; missing entries "(none)".
std::string option_value(const UserOpts& opts, const std::string& key);

}  // namespace qx_test

// A player option object parsed from a wide command line, as the player's run entry does it.
#pragma once

#include "options/user_opts.h"

#include <string>

namespace qx_test {

// Records the message boxes shown while it lives, one "caption: text" line each.
class box_recorder {
public:
    box_recorder();
    ~box_recorder();
    box_recorder(const box_recorder&) = delete;
    box_recorder& operator=(const box_recorder&) = delete;
    std::string shown;
};

struct parsed_options {
    UserOpts opts;
    int result = 0;
    std::string boxes;  // message boxes shown while parsing, one "caption: text" line each
    std::string log;    // standard error while parsing: the FFmpeg log lines

    explicit parsed_options(const wchar_t* line);
};

// A field of the option object or an entry of one of its dictionaries, as text: "fast",
// "input", "codec_opts.threads", ... Unknown fields give "?"; missing entries "(none)".
std::string option_value(const UserOpts& opts, const std::string& key);

}  // namespace qx_test

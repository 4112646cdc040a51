// Why a run stops: an exit code (exit_codes.h) and the one line that tells the user.
#pragma once

#include <string>

namespace qx_redact {

struct RunFailure {
    int code = 0;
    std::string message;
};

}  // namespace qx_redact

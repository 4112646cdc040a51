/*
 * Converts a path to wide text and back, accepting it only if the round trip returns exactly the
 * same bytes.
 */
#include "wide_path.h"

#include <qx/support/strings.h>

namespace qx_redact {

bool to_wide_path(const std::string& path, std::wstring* out, std::string* error) {
    const wchar_t* wide = scq_utf8_to_ws(path.c_str());
    const char* back = wide ? scq_ws_to_utf8(wide) : nullptr;
    if (!wide || !back || path != back) {
        *error = "the path is too long or not valid UTF-8 for the codec interface";
        return false;
    }
    *out = wide;
    return true;
}

}  // namespace qx_redact

// The user's language as a Windows language id, for version-resource tables keyed by it.
#pragma once

#include <cstdint>

namespace qx::support {

// From the language of the message locale ($LC_ALL, else $LC_MESSAGES, else $LANG: "ko_KR.UTF-8"
// is Korean); US English (0x0409) for the C locale and for languages not in our table.
uint16_t user_default_language();

}  // namespace qx::support

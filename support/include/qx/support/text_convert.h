// Whole-text conversion between UTF-8 and wide text (wchar_t holding UTF-32), of any length and
// independent of the locale: for paths and other texts that must never be cut to a scratch slot.
#pragma once

#include <qx/export.h>

#include <string>

namespace qx::support {

// Invalid sequences and code points become U+FFFD; null gives an empty text. Any thread.
QX_VARNEL_API std::string to_utf8(const wchar_t* text);
QX_VARNEL_API std::wstring to_wide(const char* text);

}  // namespace qx::support

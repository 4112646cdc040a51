// Paths for the wide-character interface of the codec plug-in.
#pragma once

#include <string>

namespace qx_redact {

// `path` (UTF-8) as wchar_t text. False when the interface cannot carry it unchanged (longer
// than its 1023-character texts, or bytes that are not UTF-8): opening a shortened or repaired
// path could reach another file.
bool to_wide_path(const std::string& path, std::wstring* out, std::string* error);

}  // namespace qx_redact

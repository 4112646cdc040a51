// Narrow (UTF-8) and wide path texts as the operating system wants them, for code written once
// for both kinds of text.
#pragma once

#include "utf_convert.h"

#include <string>

namespace qx::support {

inline std::string to_os(const std::string& path) { return path; }
inline std::string to_os(const std::wstring& path) { return to_utf8(path.c_str()); }
inline std::string to_os(const char* path) { return path; }
inline std::string to_os(const wchar_t* path) { return to_utf8(path); }

template <class Char>
std::basic_string<Char> from_os(const std::string& path);
template <>
inline std::string from_os<char>(const std::string& path) { return path; }
template <>
inline std::wstring from_os<wchar_t>(const std::string& path) { return to_wide(path.c_str()); }

// An ASCII literal in either kind of text.
template <class Char>
std::basic_string<Char> literal(const char* ascii) {
    return std::basic_string<Char>(ascii, ascii + std::char_traits<char>::length(ascii));
}

}  // namespace qx::support

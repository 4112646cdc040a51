// UTF-8 <-> UTF-32 (wchar_t) conversion of our own, independent of the locale.
#pragma once

#include <cstddef>

namespace qx::support {

// Each converter writes at most capacity - 1 units and a terminating zero (nothing for a zero
// capacity), stops before a character that would not fit whole, replaces every invalid sequence
// or code point with U+FFFD and returns the number of units written. Input ends at its first
// zero or after inputLength units, whichever comes first.
std::size_t utf8_to_wide(wchar_t* out, std::size_t capacity, const char* in,
                         std::size_t inputLength = static_cast<std::size_t>(-1));
std::size_t wide_to_utf8(char* out, std::size_t capacity, const wchar_t* in,
                         std::size_t inputLength = static_cast<std::size_t>(-1));

}  // namespace qx::support

#include <string>

namespace qx::support {

// Whole-text forms of the converters above (any length; null gives an empty text).
std::string to_utf8(const wchar_t* text);
std::wstring to_wide(const char* text);

}  // namespace qx::support

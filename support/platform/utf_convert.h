// UTF-8 <-> UTF-32 (wchar_t) conversion of our own, independent of the locale: into buffers of a
// given size here, whole texts in the public header.
#pragma once

#include <qx/support/text_convert.h>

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

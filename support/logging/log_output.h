// The log flags and the two outputs of the Log family (standard output, debug channel).
#pragma once

#include "platform/utf_convert.h"

#include <cstdint>
#include <cwchar>

namespace qx::support {

std::uint32_t log_flags();
void set_log_flags(std::uint32_t flags);

// Writes an already formatted text, unchanged and whole, to the outputs the flags select,
// when level AND the flags is non-zero.
void log_emit(std::uint32_t level, const char* text);
void log_emit(std::uint32_t level, const wchar_t* text);

// Calls fn(const char* utf8) for consecutive pieces of a wide text of any length, with no
// allocation; pieces never split a character.
template <class Fn>
void for_each_utf8_piece(const wchar_t* text, Fn&& fn) {
    constexpr std::size_t kPieceChars = 256;
    char utf8[kPieceChars * 4 + 1];
    std::size_t left = std::wcslen(text);
    while (left > 0) {
        const std::size_t take = left < kPieceChars ? left : kPieceChars;
        wide_to_utf8(utf8, sizeof utf8, text, take);
        fn(static_cast<const char*>(utf8));
        text += take;
        left -= take;
    }
}

}  // namespace qx::support

// The scratch text rings and formatting into their slots (see qx/support/strings.h).
#pragma once

#include <qx/support/strings.h>

#include <cstdarg>
#include <cstddef>

namespace qx::support {

constexpr std::size_t kSlotChars = QX_SCRATCH_SLOT_CHARS;

char* take_narrow_slot();
wchar_t* take_wide_slot();

// printf into a buffer of `capacity` characters: a result that does not fit is cut and
// terminated; a null format or a formatting failure leaves an empty text. Returns `out`.
char* format_into(char* out, std::size_t capacity, const char* format, va_list args);
wchar_t* format_into(wchar_t* out, std::size_t capacity, const wchar_t* format, va_list args);

// Copies at most capacity - 1 characters of text and terminates; returns out.
char* copy_into(char* out, std::size_t capacity, const char* text);
wchar_t* copy_into(wchar_t* out, std::size_t capacity, const wchar_t* text);

}  // namespace qx::support

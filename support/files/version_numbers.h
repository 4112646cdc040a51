// Version texts as four 16-bit numbers.
#pragma once

#include <cstdint>

namespace qx::support {

// Splits the text at '.' into at most four pieces (the fourth is the whole remainder) and reads
// each as a decimal number after leading blanks, up to its first non-digit. A missing piece, one
// that does not begin with a digit, or a number above 65535 gives 0: "4.10.200.7" is {4, 10, 200, 7},
// "3.0" {3, 0, 0, 0}, "1, 0, 0, 1" {1, 0, 0, 0}.
void parse_version_text(const wchar_t* text, uint16_t numbers[4]);

}  // namespace qx::support

// Splitting a command line into arguments by the Windows quoting rules, so that a command line
// built for a Windows program (quotes around paths, backslash-escaped quotes) gives the same
// argument vector here, ready for an argument-vector spawn or an option parser.
#pragma once

#include <qx/export.h>

#include <string>
#include <vector>

// Rules: arguments are separated by blanks and tabs. The first argument is the program name: it
// ends at the first blank or tab, or, when it starts with a double quote, at the next double
// quote, and backslashes in it are ordinary characters. In every later argument a double quote
// toggles quoting (blanks inside quotes belong to the argument); 2n backslashes before a quote
// give n backslashes and the quote toggles, 2n+1 give n backslashes and a literal quote;
// backslashes not followed by a quote are literal; inside quotes, two double quotes give one
// literal quote and end the quoting. An empty or null line gives no arguments.
// Any thread; returns an empty vector only for an empty line or when memory runs out.
QX_VARNEL_API std::vector<std::wstring> wsh_commandLineToArgv(const wchar_t* line) noexcept;

// The wide form with every argument converted to UTF-8 (invalid code points become U+FFFD), as
// an option parser of UTF-8 arguments wants a wide command line.
QX_VARNEL_API std::vector<std::string> wsh_commandLineToArgvUtf8(const wchar_t* line) noexcept;

// The same for UTF-8 text. The separators and quotes are ASCII, so the bytes of the arguments are
// those of the line, valid UTF-8 or not.
QX_VARNEL_API std::vector<std::string> wsh_commandLineToArgv(const char* line) noexcept;

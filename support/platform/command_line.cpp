/*
 * Splits a command line into a program name and arguments, in wide, narrow or wide-to-UTF-8 form.
 * All three entry points run the same split(), which cuts the name by simpler rules than the
 * arguments after it. Running out of memory gives an empty vector, the same result as a null or
 * empty line.
 */
#include <qx/support/command_line.h>

#include "utf_convert.h"

#include <new>

namespace {

template <class Char>
bool is_blank(Char c) {
    return c == Char(' ') || c == Char('\t');
}

// One template serves the wide and the narrow form: every character the rules look at is ASCII.
template <class Char>
std::vector<std::basic_string<Char>> split(const Char* s) {
    using text = std::basic_string<Char>;
    std::vector<text> args;
    if (!s || !*s)
        return args;

    // The program name: no escapes, one quoted run or up to the first blank.
    text name;
    if (*s == Char('"')) {
        ++s;
        while (*s && *s != Char('"'))
            name += *s++;
        if (*s)
            ++s;
    } else {
        // A line that starts with a blank gives an empty name, so the first element is still the
        // program name.
        while (*s && !is_blank(*s))
            name += *s++;
    }
    args.push_back(std::move(name));

    for (;;) {
        while (is_blank(*s))
            ++s;
        if (!*s)
            break;
        text arg;
        bool quoted = false;
        // Blanks end an argument only outside quotes; the end of the line also ends one whose
        // quote was never closed.
        while (*s && (quoted || !is_blank(*s))) {
            if (*s == Char('\\')) {
                size_t slashes = 0;
                while (*s == Char('\\')) {
                    ++slashes;
                    ++s;
                }
                // Backslashes are special only before a quote: each pair gives one, and an odd one
                // left over makes the quote literal. Three and a quote give one backslash and a
                // quote character; two give one backslash and a quote that toggles.
                if (*s == Char('"')) {
                    arg.append(slashes / 2, Char('\\'));
                    if (slashes % 2) {
                        arg += Char('"');
                        ++s;
                    }
                    // An even count leaves the quote to toggle below.
                } else {
                    arg.append(slashes, Char('\\'));
                }
            } else if (*s == Char('"')) {
                ++s;
                // A doubled quote inside quotes gives one quote character and also ends the quoted
                // run: "a""b c" splits into a"b and c.
                if (quoted && *s == Char('"')) {
                    arg += Char('"');
                    ++s;
                    quoted = false;
                } else {
                    quoted = !quoted;
                }
            } else {
                arg += *s++;
            }
        }
        args.push_back(std::move(arg));
    }
    return args;
}

template <class Char>
std::vector<std::basic_string<Char>> split_total(const Char* line) noexcept {
    try {
        return split(line);
    } catch (const std::bad_alloc&) {
        return {};
    }
}

}  // namespace

std::vector<std::wstring> wsh_commandLineToArgv(const wchar_t* line) noexcept {
    return split_total(line);
}

std::vector<std::string> wsh_commandLineToArgv(const char* line) noexcept {
    return split_total(line);
}

std::vector<std::string> wsh_commandLineToArgvUtf8(const wchar_t* line) noexcept {
    try {
        std::vector<std::string> out;
        for (const std::wstring& arg : split(line)) {
            // Four bytes at most per character, and the terminator.
            std::string utf8(4 * arg.size() + 1, '\0');
            utf8.resize(qx::support::wide_to_utf8(utf8.data(), utf8.size(), arg.c_str(), arg.size()));
            out.push_back(std::move(utf8));
        }
        return out;
    } catch (const std::bad_alloc&) {
        return {};
    }
}

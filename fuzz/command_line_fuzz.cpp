// Fuzz target of the command-line splitter: any bytes must split without fault, the narrow and
// the wide form must agree, and arguments quoted back by the same rules must split to themselves.
#include <qx/support/command_line.h>

#include "fuzz_support.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// Quotes one argument so that the splitter gives it back unchanged (an oracle for the fuzzer).
std::string quote_argument(const std::string& arg) {
    std::string out = "\"";
    size_t slashes = 0;
    for (char c : arg) {
        if (c == '\\') {
            ++slashes;
            continue;
        }
        out.append(c == '"' ? 2 * slashes + 1 : slashes, '\\');
        slashes = 0;
        out += c;
    }
    out.append(2 * slashes, '\\');
    return out + "\"";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string line(reinterpret_cast<const char*>(data), size);
    const std::string text = line.c_str();  // the splitter reads up to the first NUL
    const std::vector<std::string> narrow = wsh_commandLineToArgv(text.c_str());

    // Bytes widened one to one: the wide form must cut at the same places.
    const std::wstring wide_line(text.begin(), text.end());
    const std::vector<std::wstring> wide = wsh_commandLineToArgv(wide_line.c_str());
    fuzz_check(wide.size() == narrow.size());
    for (size_t i = 0; i < wide.size(); ++i)
        fuzz_check(wide[i] == std::wstring(narrow[i].begin(), narrow[i].end()));

    // The UTF-8 form of a plain ASCII line is the narrow split itself.
    bool ascii = true;
    for (unsigned char c : text)
        ascii = ascii && c < 0x80;
    if (ascii)
        fuzz_check(wsh_commandLineToArgvUtf8(wide_line.c_str()) == narrow);

    // Round trip of the arguments after the program name, which has no escapes of its own.
    if (narrow.size() > 1) {
        std::string rebuilt = "p";
        for (size_t i = 1; i < narrow.size(); ++i)
            rebuilt += " " + quote_argument(narrow[i]);
        const std::vector<std::string> again = wsh_commandLineToArgv(rebuilt.c_str());
        fuzz_check(again.size() == narrow.size());
        for (size_t i = 1; i < narrow.size(); ++i)
            fuzz_check(again[i] == narrow[i]);
    }
    return 0;
}

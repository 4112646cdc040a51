// Replays the settings-file fuzz target without libFuzzer: every seed of the hex text file (one
// input per line, written as hex digits), every short input over the characters the rules care
// about, and any files named on the command line (crash inputs saved by the fuzzer).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

void run(const std::string& input) {
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(input.data()), input.size());
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Decodes one line of hex digits; false when it is not hex text of whole bytes.
bool from_hex(const std::string& line, std::string& out) {
    out.clear();
    if (line.size() % 2) return false;
    for (std::size_t i = 0; i < line.size(); i += 2) {
        const int hi = hex_digit(line[i]), lo = hex_digit(line[i + 1]);
        if (hi < 0 || lo < 0) return false;
        out += static_cast<char>(hi * 16 + lo);
    }
    return true;
}

// All inputs of up to `length` tokens: brackets, equals, comments, quotes, blanks and line ends
// in every order, which is where the rules have their corners.
void run_generated(std::string& prefix, std::size_t length, std::size_t& count) {
    static const char* const kTokens[] = {"[", "]", "=", ";", "\"", " ", "\r\n", "\n", "k", "\xEF\xBB\xBF"};
    run(prefix);
    ++count;
    if (length == 0) return;
    for (const char* token : kTokens) {
        const std::size_t before = prefix.size();
        prefix += token;
        run_generated(prefix, length - 1, count);
        prefix.resize(before);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s seed-file [input-file...]\n", argv[0]);
        return 2;
    }
    std::ifstream seeds(argv[1]);
    if (!seeds) {
        std::fprintf(stderr, "%s: cannot open the seed file\n", argv[1]);
        return 2;
    }
    std::size_t count = 0;
    std::string input;
    int lineNumber = 0;
    for (std::string line; std::getline(seeds, line);) {
        ++lineNumber;
        if (line.empty() || line[0] == '#') continue;
        if (!from_hex(line, input)) {
            std::fprintf(stderr, "%s:%d: not a line of hex digits\n", argv[1], lineNumber);
            return 2;
        }
        run(input);
        ++count;
    }
    for (int i = 2; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "%s: cannot open the input file\n", argv[i]);
            return 2;
        }
        run(std::string(std::istreambuf_iterator<char>(in), {}));
        ++count;
    }
    std::string prefix;
    run_generated(prefix, 5, count);
    std::printf("%zu inputs replayed\n", count);
    return 0;
}

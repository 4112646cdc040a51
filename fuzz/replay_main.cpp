// The one main() of every replay program. Arguments, in any order:
//   --lines FILE   every line of FILE is one input (text seeds)
//   --hex FILE     every line of FILE is one input written as hex digits; empty lines and lines
//                  starting with '#' are skipped
//   FILE           the whole file is one input (a crash input saved by the fuzzer)
//   --write DIR    writes every input that follows (the generated ones too) also as a file into
//                  DIR, an existing folder: the start of a corpus for the fuzzer
// then the target's generated corpus. Exit code 0 when all ran, 2 for an unreadable argument; a
// fault in the target ends the program as it would end the fuzzer.
#include "replay.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace {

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
    for (size_t i = 0; i < line.size(); i += 2) {
        const int hi = hex_digit(line[i]), lo = hex_digit(line[i + 1]);
        if (hi < 0 || lo < 0) return false;
        out += static_cast<char>(hi * 16 + lo);
    }
    return true;
}

bool replay_lines(const char* path, bool hex, const replay_sink_ft& run) {
    std::ifstream seeds(path);
    if (!seeds) {
        std::fprintf(stderr, "%s: cannot open the seed file\n", path);
        return false;
    }
    int lineNumber = 0;
    std::string input;
    for (std::string line; std::getline(seeds, line);) {
        ++lineNumber;
        if (!hex) {
            run(line);
            continue;
        }
        if (line.empty() || line[0] == '#') continue;
        if (!from_hex(line, input)) {
            std::fprintf(stderr, "%s:%d: not a line of hex digits\n", path, lineNumber);
            return false;
        }
        run(input);
    }
    return true;
}

bool replay_file(const char* path, const replay_sink_ft& run) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "%s: cannot open the input file\n", path);
        return false;
    }
    run(std::string(std::istreambuf_iterator<char>(in), {}));
    return true;
}

void run_sequences(const std::vector<std::string>& tokens, size_t depth, const std::string& separator,
                   std::string& prefix, const replay_sink_ft& run) {
    run(prefix);
    if (depth == 0) return;
    for (const std::string& token : tokens) {
        const size_t before = prefix.size();
        if (before > 0) prefix += separator;
        prefix += token;
        run_sequences(tokens, depth - 1, separator, prefix, run);
        prefix.resize(before);
    }
}

}  // namespace

void replay_token_sequences(const std::vector<std::string>& tokens, size_t maxTokens, const std::string& separator,
                            const replay_sink_ft& run) {
    std::string prefix;
    run_sequences(tokens, maxTokens, separator, prefix, run);
}

int main(int argc, char** argv) {
    size_t count = 0;
    std::string corpusDir;
    bool written = true;
    const replay_sink_ft run = [&](const std::string& input) {
        if (!corpusDir.empty()) {
            std::ofstream out(corpusDir + "/seed-" + std::to_string(count), std::ios::binary);
            written = out.write(input.data(), static_cast<std::streamsize>(input.size())) && written;
        }
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(input.data()), input.size());
        ++count;
    };
    for (int i = 1; i < argc; ++i) {
        const bool lines = std::strcmp(argv[i], "--lines") == 0, hex = std::strcmp(argv[i], "--hex") == 0;
        const bool write = std::strcmp(argv[i], "--write") == 0;
        if ((lines || hex || write) && i + 1 == argc) {
            std::fprintf(stderr, "usage: %s [--write DIR] [--lines FILE | --hex FILE | FILE]...\n", argv[0]);
            return 2;
        }
        if (write)
            corpusDir = argv[++i];
        else if (!(lines || hex ? replay_lines(argv[++i], hex, run) : replay_file(argv[i], run)))
            return 2;
    }
    replay_generated(run);
    if (!written) {
        std::fprintf(stderr, "%s: cannot write the corpus\n", corpusDir.c_str());
        return 2;
    }
    std::printf("%zu inputs replayed\n", count);
    return 0;
}

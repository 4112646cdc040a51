// Replays the command-line fuzz target without libFuzzer: every line of the text seed file, every
// short line over the characters the rules care about, and any files named on the command line
// (crash inputs saved by the fuzzer).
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

// All lines of up to `length` characters over a small alphabet: quotes, backslashes and blanks in
// every order, which is where the rules have their corners.
void run_generated(std::string& prefix, size_t length, size_t& count) {
    static const char kAlphabet[] = {'a', ' ', '\t', '"', '\\'};
    run(prefix);
    ++count;
    if (prefix.size() == length)
        return;
    for (char c : kAlphabet) {
        prefix.push_back(c);
        run_generated(prefix, length, count);
        prefix.pop_back();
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
    size_t count = 0;
    for (std::string line; std::getline(seeds, line); ++count)
        run(line);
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
    run_generated(prefix, 6, count);
    std::printf("%zu inputs replayed\n", count);
    return 0;
}

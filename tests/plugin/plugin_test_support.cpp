/*
 * Supplies the plug-in tests with inputs, expected results and observations. Painted frames go in,
 * and the codes read back from a finished file are compared with a computed list. Two further
 * helpers look at the test process itself, one through its default log file and one through /proc.
 * They keep no state between calls.
 */
#include "plugin_test_support.h"

#include "../pipeline/reference_decode.h"

#include <qx/support/strings.h>
#include <qx/support/trace.h>
#include <qx_test/media.h>

#include <dirent.h>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace qx_test {

std::vector<std::uint8_t> generated_frame(int width, int height, int number, bool alpha) {
    std::vector<std::uint8_t> bgr(static_cast<std::size_t>(width) * height * 3);
    media::draw_frame(bgr.data(), width, height, width * 3, number);
    if (!alpha) return bgr;
    std::vector<std::uint8_t> bgra(static_cast<std::size_t>(width) * height * 4);
    // Widens three bytes to four with an opaque alpha: pixel 2 moves from bytes 6..8 to 8..10 and
    // gets 255 at 11.
    for (std::size_t i = 0, j = 0; i < bgr.size(); i += 3, j += 4) {
        bgra[j] = bgr[i];
        bgra[j + 1] = bgr[i + 1];
        bgra[j + 2] = bgr[i + 2];
        bgra[j + 3] = 255;
    }
    return bgra;
}

std::vector<std::string> log_lines(const std::string& prefix) {
    std::ifstream log(scq_ws_to_utf8(QXL_GetDefaultLogPath()));
    std::vector<std::string> lines;
    for (std::string line; std::getline(log, line);) {
        // getline removes only the '\n', so a line ended by CRLF still carries its '\r'.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.compare(0, prefix.size(), prefix) == 0) lines.push_back(line.substr(prefix.size()));
    }
    return lines;
}

int child_processes() {
    int count = 0;
    DIR* proc = ::opendir("/proc");
    if (!proc) return -1;
    const pid_t self = ::getpid();
    while (dirent* entry = ::readdir(proc)) {
        std::ifstream stat(std::string("/proc/") + entry->d_name + "/stat");
        std::string text;
        // Passes over entries without a readable stat file, including processes that ended since
        // readdir. The entry "." opens /proc/stat, which has no ')': npos + 1 wraps to 0, and its
        // "cpu" text then fails to parse as a parent id.
        if (!std::getline(stat, text)) continue;
        // pid (comm) state ppid ...: the name may hold blanks and parentheses, so read behind the last ')'.
        std::istringstream rest(text.substr(text.rfind(')') + 1));
        char state;
        pid_t parent = 0;
        if (rest >> state >> parent && parent == self) ++count;
    }
    ::closedir(proc);
    return count;
}

std::vector<int> frame_codes(const std::string& path) { return reference_frame_codes(path); }

// For example, 3 frames with 2 repeats give 0, 1, 2, 2, 2.
std::vector<int> expected_codes(int frames, int repeats) {
    std::vector<int> codes;
    for (int i = 0; i < frames; ++i) codes.push_back(i);
    for (int i = 0; i < repeats; ++i) codes.push_back(frames - 1);
    return codes;
}

}  // namespace qx_test

/*
 * Reads annotated targets from text files and refuses a file at its first fault, so that later
 * code can index boxes by frame without gaps. Each line is trimmed and then taken as a header, the
 * column line or a box, in that order of tests. A folder is loaded by running the single-file
 * reader over its sorted list of files, and one bad file fails the whole set.
 */
#include "tracking_set_truth.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace tracking_set {
namespace {

// Also strips '\r', so files with Windows line ends compare equal to the expected column line.
std::string trim(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return {};
    const auto e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

// Reads five integers with a comma before each but the first. Spaces around them are accepted;
// anything after the fifth number, as in "1,2,3,4,5,6", fails the end-of-line test. The outputs
// are written only on success.
bool parse_box_line(const std::string& line, int* frame, cv::Rect* box) {
    std::istringstream in(line);
    int v[5];
    char comma = 0;
    for (int i = 0; i < 5; ++i) {
        if (i > 0 && (!(in >> comma) || comma != ',')) return false;
        if (!(in >> v[i])) return false;
    }
    in >> std::ws;
    if (!in.eof()) return false;
    *frame = v[0];
    *box = cv::Rect(v[1], v[2], v[3], v[4]);
    return true;
}

}  // namespace

bool load_target(const std::string& path, Target* target, std::string* error) {
    std::ifstream in(path);
    if (!in) {
        *error = path + ": cannot read the truth file";
        return false;
    }
    Target t;
    t.file = path;
    t.name = std::filesystem::path(path).stem().string();
    std::string line;
    int number = 0;
    bool columns = false;
    // Reports the line counted last; for the checks after the loop that is the last line of the
    // file.
    const auto fail = [&](const std::string& why) {
        *error = path + ":" + std::to_string(number) + ": " + why;
        return false;
    };
    while (std::getline(in, line)) {
        ++number;
        line = trim(line);
        if (line.empty()) continue;
        // Header lines are accepted anywhere, also between boxes, and a repeated key overwrites
        // the earlier value. Lines without a colon and unknown keys are ignored as remarks. The
        // split is at the first colon, so a value may contain more of them.
        if (line[0] == '#') {
            const auto colon = line.find(':');
            if (colon == std::string::npos) continue;
            const std::string key = trim(line.substr(1, colon - 1));
            const std::string value = trim(line.substr(colon + 1));
            if (key == "video") t.video = value;
            else if (key == "package") t.package = value;
            else if (key == "target") t.object = value;
            else if (key == "kind") t.kind = value;
            else if (key == "frame-rate") t.frameRate = value;
            continue;
        }
        if (!columns) {
            if (line != "frame,x,y,w,h") return fail("expected the column line frame,x,y,w,h");
            columns = true;
            continue;
        }
        int frame = 0;
        cv::Rect box;
        if (!parse_box_line(line, &frame, &box)) return fail("expected frame,x,y,w,h, got '" + line + "'");
        // With first = 40 and three boxes, last() is 40 + 3 - 1 = 42, so only frame 43 is accepted
        // next. This keeps boxes[i] the box of frame first + i; a repeated or skipped frame would
        // shift all later ones.
        if (!t.boxes.empty() && frame != t.last() + 1) {
            return fail("frame " + std::to_string(frame) + " follows frame " + std::to_string(t.last()) +
                        ": every frame of the range needs its box, in order");
        }
        if (frame < 0 || box.width <= 0 || box.height <= 0 || box.x < 0 || box.y < 0) {
            return fail("frame " + std::to_string(frame) + ": a box needs a position inside the frame and a size");
        }
        // Must come before push_back, since the empty list is what marks the first box.
        if (t.boxes.empty()) t.first = frame;
        t.boxes.push_back(box);
    }
    if (t.video.empty()) return fail("no '# video:' line");
    if (t.boxes.empty()) return fail("no boxes");
    *target = std::move(t);
    return true;
}

bool load_set(const std::string& folder, std::vector<Target>* targets, std::string* error) {
    std::vector<std::string> files;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        if (entry.path().extension() == ".txt") files.push_back(entry.path().string());
    }
    // If the folder cannot be opened, the iterator starts at its end and the loop does not run, so
    // the error is looked at here.
    if (ec) {
        *error = folder + ": cannot list the tracking set: " + ec.message();
        return false;
    }
    // Directory order is unspecified; sorting gives the same order of targets on each run.
    std::sort(files.begin(), files.end());
    targets->clear();
    for (const auto& f : files) {
        Target t;
        if (!load_target(f, &t, error)) return false;
        targets->push_back(std::move(t));
    }
    if (targets->empty()) {
        *error = folder + ": no truth files (*.txt)";
        return false;
    }
    return true;
}

}  // namespace tracking_set

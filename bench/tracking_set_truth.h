// The annotated targets of the tracking set: where each target's video comes from and its true
// box on every frame of its range. Loaded once on the main thread, then only read.
#pragma once

#include <string>
#include <vector>

#include <opencv2/core.hpp>

namespace tracking_set {

struct Target {
    std::string name;     // file name without ".txt"
    std::string file;     // the truth file it was read from
    std::string video;    // source video (installed by a Debian package), or an image pattern
    std::string frameRate;  // pictures per second of an image pattern ("25"); empty for a video
    std::string package;  // the Debian package that ships it
    std::string object;   // which object is followed, in words
    std::string kind;     // what the target tests (walking alone, through others, ...)
    int first = 0;        // source frame of boxes[0]
    std::vector<cv::Rect> boxes;  // one per frame, first .. first + size - 1

    int last() const { return first + static_cast<int>(boxes.size()) - 1; }
};

// Reads one truth file: "# key: value" header lines (video, package, target, kind, and
// frame-rate for a numbered image series such as image%04d.pgm), the column
// line "frame,x,y,w,h", then one line per consecutive frame. False with a message naming the
// file and line on any fault.
bool load_target(const std::string& path, Target* target, std::string* error);

// Every "*.txt" truth file of a folder, sorted by name.
bool load_set(const std::string& folder, std::vector<Target>* targets, std::string* error);

}  // namespace tracking_set

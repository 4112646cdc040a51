// Reads the host tool's tracks file by its column names, so that added columns change nothing.
#pragma once

#include <map>
#include <string>

#include <opencv2/core.hpp>

namespace tracking_set {

struct TrackRow {
    cv::Rect box;          // the tool's box of the target (x, y, w, h)
    cv::Rect cover;        // what the mosaic covers: cover_* when the file has them, else box
    std::string result;    // anchored, tracked, uncertain, lost (older files: accepted, ...)
    double confidence = -1;  // -1 when the file has no confidence column
};

// Rows of one target id, by frame. Needs the columns frame, x, y, w, h and result; target,
// confidence and cover_x, cover_y, cover_w, cover_h are used when present (a file without a
// target column holds one target). False with a message naming the file and line.
bool read_tracks(const std::string& path, int targetId, std::map<int, TrackRow>* rows, std::string* error);

}  // namespace tracking_set

// The --boxes file: boxes a user gives for some frames, in the format of the tracks file (a
// header line naming the columns; frame, target, x, y, w and h are needed, others are ignored).
// Rows whose result says uncertain or lost are not boxes anyone vouched for: they are skipped, so
// a tracks file can come back with its doubtful rows mended or left to be tracked again.
#pragma once

#include <string>
#include <vector>

#include "rect.h"

namespace qx_redact {

struct GivenBox {
    int frame = 0;
    int target = 0;
    Rect rect;
    int line = 0;  // in the file, counted from 1, for error lines
};

// Reads `path`; false with a reason naming the file and line.
bool read_boxes_csv(const std::string& path, std::vector<GivenBox>* out, std::string* error);

}  // namespace qx_redact

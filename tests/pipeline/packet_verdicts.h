// The catalogue files whose packets cannot number the frames, and a part of the reason the scan
// gives; the frame table of every other file must equal a decode of it.
#pragma once

#include <map>
#include <string>

namespace qx_test {

inline const std::map<std::string, std::string>& distrusted_packet_files() {
    static const std::map<std::string, std::string> files = {
        {"ts_open_gop_start_1h.ts", "cut by a parser"},
        {"ts_pts_wrap.ts", "cut by a parser"},
        {"mpeg4_bframes.avi", "without a presentation time"},
        {"raw_annexb.h264", "without a presentation time"},
        {"mjpeg.avi", "a codec whose packets"},
    };
    return files;
}

}  // namespace qx_test

// How each catalogue file is made (internal to the generator).
#pragma once

#include <qx_test/media.h>

namespace qx_test::media {

enum class edit_et {
    none,
    damage_last_packet,  // overwrite the tail of the file (the last packet with faststart) with garbage
    rewrite_avi_count,   // set the AVI frame counts in the main and stream headers to container_frames
};

struct recipe_detail_st {
    recipe_st pub;
    std::string inputRate;             // rate of the raw frames piped into ffmpeg
    std::vector<std::string> encode;   // output options before the file name
    edit_et edit;
    bool twoPass = false;              // a first pass (its statistics only) runs before the encode
};

const std::vector<recipe_detail_st>& recipe_details();

}  // namespace qx_test::media

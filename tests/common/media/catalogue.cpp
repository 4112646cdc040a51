// The media catalogue: one row per file, named after the edge of frame numbering it covers.
#include "media_recipes.h"

#include <stdexcept>

namespace qx_test::media {

const std::vector<recipe_detail_st>& recipe_details() {
    // x264's ultrafast preset turns B-frames off, so those rows ask for them again.
    // One row a file, laid out by hand.
    // clang-format off
    static const std::vector<recipe_detail_st> rows = {
        {{"gop12_bframes.mp4", 320, 240, 300, 0, "H.264, B-frames, closed GOP of 12"},
         "25", {"-c:v", "libx264", "-preset", "ultrafast", "-bf", "3", "-g", "12", "-keyint_min", "12",
                "-sc_threshold", "0", "-pix_fmt", "yuv420p"}, edit_et::none},
        {{"ts_open_gop_start_1h.ts", 320, 240, 240, 0, "H.264 open GOPs in MPEG-TS, start time 3600 s"},
         "25", {"-c:v", "libx264", "-preset", "ultrafast", "-bf", "3", "-pix_fmt", "yuv420p",
                "-x264-params", "open_gop=1:keyint=24:min-keyint=24:scenecut=0",
                "-output_ts_offset", "3600"}, edit_et::none},
        {{"mp4_open_gop.mp4", 320, 240, 240, 0, "H.264 open GOPs in MP4: recovery points with leading B-frames"},
         "25", {"-c:v", "libx264", "-preset", "ultrafast", "-bf", "3", "-pix_fmt", "yuv420p",
                "-x264-params", "open_gop=1:keyint=24:min-keyint=24:scenecut=0"}, edit_et::none},
        {{"hevc_open_gop.mkv", 320, 240, 200, 0, "HEVC open GOPs (CRA with leading pictures) in MKV"},
         "25", {"-c:v", "libx265", "-preset", "ultrafast", "-pix_fmt", "yuv420p",
                "-x265-params", "log-level=error:keyint=24:min-keyint=24:open-gop=1:bframes=3:scenecut=0"},
         edit_et::none},
        {{"mpeg4_bframes.avi", 320, 240, 240, 0, "MPEG-4 part 2 with B-frames in AVI (no pts)"},
         "25", {"-c:v", "mpeg4", "-q:v", "4", "-bf", "2", "-g", "12"}, edit_et::none},
        {{"vp9.webm", 320, 240, 200, 0, "VP9 with hidden alt-ref frames in WebM"},
         "25", {"-c:v", "libvpx-vp9", "-deadline", "realtime", "-cpu-used", "8", "-g", "30",
                "-b:v", "400k"}, edit_et::none},
        {{"mjpeg.avi", 320, 240, 120, 0, "MJPEG: every frame a key frame"},
         "25", {"-c:v", "mjpeg", "-q:v", "5", "-pix_fmt", "yuvj420p"}, edit_et::none},
        {{"vfr_h264.mp4", 320, 240, 200, 0, "variable frame rate: 50 fps, then 10 fps"},
         "50", {"-vf", "setpts='if(lt(N,100),N*2,200+(N-100)*10)/(100*TB)'", "-fps_mode", "vfr",
                "-c:v", "libx264", "-preset", "ultrafast", "-bf", "2", "-g", "25", "-pix_fmt", "yuv420p"},
         edit_et::none},
        {{"gop250.mp4", 320, 240, 520, 0, "H.264, key frames 250 frames apart"},
         "25", {"-c:v", "libx264", "-preset", "ultrafast", "-bf", "3", "-g", "250", "-keyint_min", "250",
                "-sc_threshold", "0", "-pix_fmt", "yuv420p"}, edit_et::none},
        {{"one_frame.mp4", 320, 240, 1, 0, "a single frame"},
         "25", {"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"}, edit_et::none},
        {{"w853x480.mp4", 853, 480, 60, 0, "odd width: 3 x 853 bytes of pixels, 2560-byte rows"},
         "25", {"-c:v", "libx264", "-preset", "ultrafast", "-bf", "2", "-g", "12", "-pix_fmt", "yuv444p"},
         edit_et::none},
        {{"damaged_last_packet.mp4", 320, 240, 120, 0, "the last packet overwritten with garbage"},
         "25", {"-c:v", "libx264", "-preset", "ultrafast", "-bf", "0", "-g", "12", "-pix_fmt", "yuv420p",
                "-movflags", "+faststart"}, edit_et::damage_last_packet},
        {{"overstated_count.avi", 320, 240, 150, 190, "AVI headers claim 40 frames more than there are"},
         "25", {"-c:v", "mpeg4", "-q:v", "4", "-g", "12"}, edit_et::rewrite_avi_count},
        {{"understated_count.avi", 320, 240, 150, 110, "AVI headers claim 40 frames fewer than there are"},
         "25", {"-c:v", "mpeg4", "-q:v", "4", "-g", "12"}, edit_et::rewrite_avi_count},
        {{"claims_1e9_frames.avi", 320, 240, 150, 1000000000, "AVI headers claim 10^9 frames"},
         "25", {"-c:v", "mpeg4", "-q:v", "4", "-g", "12"}, edit_et::rewrite_avi_count},
        {{"raw_annexb.h264", 320, 240, 120, 0, "raw H.264 elementary stream: no time stamps, no count"},
         "25", {"-c:v", "libx264", "-preset", "ultrafast", "-bf", "3", "-g", "12", "-keyint_min", "12",
                "-sc_threshold", "0", "-pix_fmt", "yuv420p", "-f", "h264"}, edit_et::none},
        // 33-bit pts at 90 kHz wrap after 95443.7 s; with the muxer's 1.4 s delay the first frame
        // sits 6 s before the wrap, so the pts wrap between frames 150 and 151.
        {{"ts_pts_wrap.ts", 320, 240, 300, 0, "H.264 in MPEG-TS, 33-bit pts wrap in the middle"},
         "25", {"-c:v", "libx264", "-preset", "ultrafast", "-bf", "3", "-g", "24", "-keyint_min", "24",
                "-sc_threshold", "0", "-pix_fmt", "yuv420p", "-output_ts_offset", "95436.3177"},
         edit_et::none},
        // libvpx makes VP8 alternate reference frames (invisible packets of their own) only with
        // the statistics of a first pass. WebM keeps milliseconds: 200 frames at 29.97 fps last
        // 6.673 s, which the container's duration turns into 199.99 frames.
        {{"vp8_altref.webm", 320, 240, 200, 0, "VP8 with invisible alternate reference frames in WebM"},
         "30000/1001", {"-c:v", "libvpx", "-auto-alt-ref", "1", "-lag-in-frames", "16", "-g", "60", "-b:v", "400k"},
         edit_et::none, true},
    };
    // clang-format on
    return rows;
}

const std::vector<recipe_st>& catalogue() {
    static const std::vector<recipe_st> all = [] {
        std::vector<recipe_st> v;
        for (const auto& r : recipe_details()) v.push_back(r.pub);
        return v;
    }();
    return all;
}

const recipe_st& recipe(const std::string& name) {
    for (const auto& r : catalogue())
        if (r.name == name) return r;
    throw std::invalid_argument("no test media called " + name);
}

}  // namespace qx_test::media

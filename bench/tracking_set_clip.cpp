/*
 * Produces the clip of one target, or returns the one already made. The clip's name is worked out
 * first and ends the call early if that file exists; otherwise the source is checked, ffmpeg
 * writes to a partial file, and a rename publishes it. Each failure fills error and returns an
 * empty path.
 */
#include "tracking_set_clip.h"

#include <qx/support/process.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <vector>

namespace tracking_set {

std::string make_clip(const Target& target, const std::string& workDir, std::string* error) {
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(workDir) / "clips";
    // The name holds everything the clip is made from, so a changed truth file never reuses an old clip.
    char source[17];
    std::snprintf(source, sizeof source, "%016zx", std::hash<std::string>{}(target.video + "|" + target.frameRate));
    const fs::path clip = folder / (target.name + "-" + std::to_string(target.first) + "-" +
                                    std::to_string(target.last()) + "-" + source + ".mp4");
    std::error_code ec;
    // With ec given, a failed lookup counts as absent instead of throwing.
    if (fs::exists(clip, ec)) return clip.string();
    const bool series = !target.frameRate.empty();
    // A numbered image series is there when its folder is.
    const fs::path needed = series ? fs::path(target.video).parent_path() : fs::path(target.video);
    if (!fs::exists(needed, ec)) {
        *error = target.video + ": no such video (install the Debian package " + target.package +
                 ", e.g. with make bench)";
        return {};
    }
    fs::create_directories(folder, ec);
    // Same folder as the clip, so the rename stays within one file system; the .mp4 ending lets
    // ffmpeg choose the container.
    const fs::path partial = clip.string() + ".partial.mp4";
    // x264 at quantiser 0 keeps the decoded pictures exactly; trim counts decoded frames, which
    // is the numbering every reader here uses.
    const std::string trim = "trim=start_frame=" + std::to_string(target.first) +
                             ":end_frame=" + std::to_string(target.last() + 1) + ",setpts=PTS-STARTPTS";
    std::vector<std::string> args = {"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y"};
    if (series) args.insert(args.end(), {"-f", "image2", "-framerate", target.frameRate});
    // end_frame is exclusive, hence last + 1 in trim: frames 10 to 19 give 10:20, ten pictures.
    // Passthrough stops ffmpeg from duplicating or dropping frames to even out the rate, which
    // would shift the clip's numbering against the truth boxes.
    args.insert(args.end(), {"-i", target.video, "-vf", trim, "-an", "-c:v", "libx264", "-qp", "0", "-preset",
                             "veryfast", "-pix_fmt", "yuv420p", "-fps_mode", "passthrough", partial.string()});
    qx::support::child_process_ct ffmpeg;
    const int started = ffmpeg.start("ffmpeg", args);
    if (started != 0) {
        *error = target.video + ": cannot start ffmpeg to cut the clip (errno " + std::to_string(started) + ")";
        return {};
    }
    ffmpeg.wait(-1);
    if (ffmpeg.exitCode() != 0) {
        fs::remove(partial, ec);
        *error = target.video + ": ffmpeg failed to cut frames " + std::to_string(target.first) + " to " +
                 std::to_string(target.last()) + " (exit " + std::to_string(ffmpeg.exitCode()) + ")";
        return {};
    }
    fs::rename(partial, clip, ec);
    if (ec) {
        *error = clip.string() + ": cannot rename the finished clip: " + ec.message();
        return {};
    }
    return clip.string();
}

}  // namespace tracking_set

// qx-redact-sample: writes a sample clip for qx-redact (a target moving over a textured
// background) and, on request, the target's rectangle in the first frame.
#include <cstdio>
#include <string>
#include <vector>

#include "child_process.h"
#include "options.h"
#include "sample_clip.h"

namespace {

const char kUsage[] =
    "Usage: qx-redact-sample OUTPUT [--size WxH] [--frames N] [--rate FPS] [--target-size WxH]\n"
    "                        [--preset NAME] [--no-audio] [--target-file FILE]\n"
    "Writes an H.264 clip of a target moving over a textured background (320x240, 100 frames at\n"
    "25 fps, a 48x40 target and a 440 Hz tone by default). --target-file writes the target's\n"
    "rectangle in frame 0 as X,Y,W,H, ready for qx-redact --target.\n";

// Takes sizes from 2x2 to 8192x8192 and writes *w and *h only on success.
bool parse_size(const std::string& text, int* w, int* h) {
    int a = 0, b = 0;
    char x = 0, extra = 0;
    // The last conversion matches only when something follows the height, so a count of exactly 3
    // rejects trailing text: "320x240" gives 3, "320x240p" gives 4.
    if (std::sscanf(text.c_str(), "%d%c%d%c", &a, &x, &b, &extra) != 3 || x != 'x' || a < 2 || b < 2 || a > 8192 ||
        b > 8192)
        return false;
    *w = a;
    *h = b;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    qx_redact::SampleClipSpec spec;
    std::string output, target_file;
    const std::vector<std::string> args(argv + 1, argv + argc);
    // The conditions parse the values as well, so an option whose value is missing or bad matches
    // no branch and ends in the last one, which names it and exits with 2.
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool has_value = i + 1 < args.size();
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (a == "--size" && has_value && parse_size(args[i + 1], &spec.width, &spec.height)) {
            ++i;
        } else if (a == "--target-size" && has_value &&
                   parse_size(args[i + 1], &spec.target_width, &spec.target_height)) {
            ++i;
        } else if (a == "--frames" && has_value && std::sscanf(args[i + 1].c_str(), "%d", &spec.frames) == 1 &&
                   spec.frames > 0) {
            ++i;
        } else if (a == "--rate" && has_value && std::sscanf(args[i + 1].c_str(), "%d", &spec.rate.num) == 1 &&
                   spec.rate.num > 0 && spec.rate.num <= 240) {
            spec.rate.den = 1;
            ++i;
        } else if (a == "--preset" && has_value && qx_redact::is_known_preset(args[i + 1])) {
            spec.preset = args[++i];
        } else if (a == "--target-file" && has_value) {
            target_file = args[++i];
        } else if (a == "--no-audio") {
            spec.audio = false;
        } else if (output.empty() && !a.empty() && a[0] != '-') {
            // The first bare word is OUTPUT; a second one finds `output` filled and is reported as
            // a bad argument.
            output = a;
        } else {
            std::fprintf(stderr, "qx-redact-sample: bad argument '%s'\n%s", a.c_str(), kUsage);
            return 2;
        }
    }
    if (output.empty()) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    // Checked after the loop because --size and --target-size may come in either order, and either
    // may be left at its default.
    if (spec.target_width >= spec.width || spec.target_height >= spec.height) {
        std::fprintf(stderr, "qx-redact-sample: the target must be smaller than the frame\n");
        return 2;
    }
    std::string ffmpeg, error;
    // The clip is made only once ffmpeg is found; whichever step fails leaves its reason in
    // `error`.
    if (!qx_redact::find_ffmpeg(&ffmpeg, &error) || !qx_redact::make_sample_clip(ffmpeg, spec, output, &error)) {
        std::fprintf(stderr, "qx-redact-sample: %s\n", error.c_str());
        return 1;
    }
    if (!target_file.empty()) {
        // With the default sizes this is 16,47,48,40: margins of 16 and 12, no sideways travel
        // yet, and a fifth of the 176 pixels of vertical travel, rounded to 35.
        const qx_redact::Rect r = qx_redact::sample_target_rect(spec, 0);
        std::FILE* f = std::fopen(target_file.c_str(), "we");
        // The result of fclose counts too, since buffered text may fail to reach the disk only
        // then.
        if (!f || std::fprintf(f, "%d,%d,%d,%d\n", r.x, r.y, r.w, r.h) < 0 || std::fclose(f) != 0) {
            std::fprintf(stderr, "qx-redact-sample: %s: cannot write the target rectangle\n", target_file.c_str());
            return 1;
        }
    }
    return 0;
}

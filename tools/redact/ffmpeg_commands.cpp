/*
 * Recovers a fraction from a rate stored as a float and builds the arguments of the two ffmpeg
 * steps, encoding and adding the audio.
 */
#include "ffmpeg_commands.h"

#include <cmath>
#include <numeric>

namespace qx_redact {

FrameRate frame_rate_from_float(float fps) {
    // Written as !(fps > 0) so that NaN is caught with zero and negative rates; these and infinity
    // give the default 25/1.
    if (!(fps > 0) || std::isinf(fps)) return {};
    const auto matches = [fps](int den, FrameRate* out) {
        const double num = std::round(static_cast<double>(fps) * den);
        // The fraction must give back the very same float: 12.5 fails with den 1 (13/1) and passes
        // with den 2 (25/2). The upper bound keeps num within an int.
        if (num < 1 || num >= 1e9 || static_cast<float>(num / den) != fps) return false;
        const int n = static_cast<int>(num);
        // A listed denominator may not be the lowest: 12.25 matches as 1225/100 and becomes 49/4.
        const int g = std::gcd(n, den);
        *out = {n / g, den / g};
        return true;
    };
    // A float holds too few digits to tell 60000/1001 from other fractions near it, so the
    // denominators that video uses come first: whole rates, halves, the NTSC family, decimals.
    FrameRate r;
    for (int den : {1, 2, 1001, 100, 1000})
        if (matches(den, &r)) return r;
    for (int den = 3; den < 1000; ++den)
        if (matches(den, &r)) return r;
    // No fraction tried gives this float, so the rate is rounded to thousandths.
    return {static_cast<int>(std::lround(static_cast<double>(fps) * 1000)), 1000};
}

std::string encoder_command_line(const EncodeSettings& s) {
    // Raw video has no header, so its pixel format, size and rate must stand before -i as input
    // options.
    return "-nostdin -hide_banner -loglevel error -y -f rawvideo -pix_fmt bgr24 -s " + std::to_string(s.width) + "x" +
           std::to_string(s.height) + " -framerate " + std::to_string(s.rate.num) + "/" + std::to_string(s.rate.den) +
           " -i - -an -c:v libx264 -preset " + s.preset + " -crf " + std::to_string(s.crf) + " -pix_fmt yuv420p";
}

std::vector<std::string> audio_mux_arguments(const std::string& ffmpeg, const std::string& video,
                                             const std::string& input, const std::string& output,
                                             bool reencode_audio) {
    // The question mark in 1:a? makes the audio optional, so an input without sound does not fail
    // the step.
    std::vector<std::string> args = {ffmpeg, "-nostdin", "-hide_banner", "-loglevel", "error", "-y",
                                     "-i",   video,      "-i",           input,      "-map",  "0:v:0",
                                     "-map", "1:a?",     "-c:v",         "copy"};
    if (reencode_audio) args.insert(args.end(), {"-c:a", "aac", "-b:a", "192k"});
    else args.insert(args.end(), {"-c:a", "copy"});
    args.push_back(output);
    return args;
}

}  // namespace qx_redact

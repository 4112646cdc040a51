// Helpers of the end-to-end tests of qx-redact: sample clips in the shared media cache, decoding
// and probing of what a run wrote.
#pragma once

#include <string>
#include <vector>

#include "redact/image.h"
#include "redact/rect.h"
#include "redact/sample_clip.h"

namespace qx_redact_test {

using qx_redact::BgrImage;
using qx_redact::Rect;
using qx_redact::SampleClipSpec;

// The clip of `spec` in the shared cache (made on first use).
std::string cached_sample(const SampleClipSpec& spec);

// Every frame of `path` decoded by the ffmpeg program as bgr24 of width x height.
std::vector<BgrImage> decode_frames(const std::string& path, int width, int height);

struct ProbeResult {
    int frames = -1;
    std::string rate;  // "25/1"
    int width = 0;
    int height = 0;
    bool has_audio = false;
};
// Runs the ffmpeg program with `args` (after -nostdin -v error -y); true when it succeeded.
bool run_ffmpeg(const std::vector<std::string>& args);

// The lines ffprobe prints for `path` with `args` (e.g. -show_entries ... -of csv=p=0).
std::vector<std::string> ffprobe_lines(const std::string& path, const std::vector<std::string>& args);

// What ffprobe says about `path` (frames counted by reading every packet).
ProbeResult probe(const std::string& path);

struct TrackRow {
    int frame, target;
    Rect rect;
    std::string result;
    double confidence;
    Rect cover;
};
// The rows of a tracks file (its header checked).
std::vector<TrackRow> read_tracks(const std::string& path);

// Mean absolute difference of horizontal neighbours inside `r`, over the three channels: the
// detail a cover must remove.
double detail(const BgrImage& img, const Rect& r);

// PSNR in dB of `a` against `b` over the pixels where `mask` is true (99 for identical pixels).
double psnr(const BgrImage& a, const BgrImage& b, const std::vector<bool>& mask);

// How many pixels of `area` lie in a flat block of the mosaic grid of `cover` (blocks of `block`
// pixels from its top-left corner): one where at least three quarters of the pixels stay within
// `tolerance` of the block's median in every channel.
long long mosaicked_pixels(const BgrImage& img, const Rect& cover, int block, const Rect& area, int tolerance);

}  // namespace qx_redact_test

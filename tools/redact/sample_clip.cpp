#include "sample_clip.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numbers>

#include "child_process.h"
#include "pending_output.h"

namespace qx_redact {
namespace {

// The target is a pattern of two colours that the background never has (in the tracker's
// three-bits-per-channel colour bins): the light one needs red >= 224, the dark one blue < 32,
// while the background keeps red below 150 and blue above 40. The two differ by a gray step, so
// they share their chroma and 4:2:0 video keeps the pattern sharp; every channel sits in the
// middle of its bin, so coding noise does not spread a colour over two bins.
constexpr uint8_t kLight[3] = {80, 176, 240};  // blue, green, red
constexpr uint8_t kDark[3] = {16, 112, 176};
// Objects that are not look-alikes: blue and brown, with the pattern turned a quarter, so neither
// their colours nor their grey shapes match the target's.
constexpr uint8_t kOtherLight[3] = {240, 200, 60};
constexpr uint8_t kOtherDark[3] = {112, 40, 16};

// The pattern is light where exactly one of a column stripe and a row stripe is set. The stripes
// have uneven widths, so the target's column and row profiles have edges for the tracker to lock
// on to; no stripe is wider than 6 pixels, so every 8 x 8 block of it holds both colours and a
// mosaic over it always differs from the source.
constexpr int kColumnStripes[] = {3, 5, 2, 4, 6, 3, 4};
constexpr int kRowStripes[] = {4, 2, 5, 3, 6, 2, 4};

template <size_t N> bool stripe_set(const int (&widths)[N], int offset) {
    int total = 0;
    for (int w : widths) total += w;
    offset %= total;
    for (size_t i = 0; i < N; ++i) {
        if (offset < widths[i]) return i % 2 == 1;
        offset -= widths[i];
    }
    return false;
}

uint32_t hash(uint32_t x, uint32_t y) {
    uint32_t h = x * 0x9E3779B1u ^ (y + 0x7F4A7C15u) * 0x85EBCA77u;
    h ^= h >> 15;
    h *= 0xC2B2AE3Du;
    return h ^ (h >> 13);
}

uint8_t clamp_byte(double v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }

}  // namespace

Rect sample_target_rect(const SampleClipSpec& s, int frame) {
    // Once across the frame and back down and up: smooth, at most a few pixels per frame, so the
    // target never leaves the tracker's search window.
    const int margin_x = s.width / 20;
    const int margin_y = s.height / 20;
    const double travel_x = std::max(0, s.width - s.target_width - 2 * margin_x);
    const double travel_y = std::max(0, s.height - s.target_height - 2 * margin_y);
    const double u = s.frames > 1 ? static_cast<double>(frame) / (s.frames - 1) : 0.0;
    const double pi = std::numbers::pi;
    const int x = margin_x + static_cast<int>(std::lround(travel_x * (1 - std::cos(pi * u)) / 2));
    const int y = margin_y + static_cast<int>(std::lround(travel_y * (0.2 + 0.6 * (1 - std::cos(2 * pi * u)) / 2)));
    return {x, y, s.target_width, s.target_height};
}

Rect sample_object_rect(const SampleClipSpec& s, const SampleObject& o, int frame) {
    const Rect base = o.follows ? sample_target_rect(s, frame) : Rect{0, 0, 0, 0};
    return {base.x + o.start.x + static_cast<int>(std::lround(o.vx * frame)),
            base.y + o.start.y + static_cast<int>(std::lround(o.vy * frame)), o.start.w, o.start.h};
}

namespace {

// The striped pattern over `where` (clipped to the frame); `turned` swaps the stripes' axes.
void draw_pattern(BgrImage* out, const Rect& where, bool turned, const uint8_t* light_colour,
                  const uint8_t* dark_colour) {
    const Rect t = intersect(where, {0, 0, out->width, out->height});
    for (int y = t.y; y < t.bottom(); ++y) {
        uint8_t* p = out->row(y) + 3 * t.x;
        for (int x = t.x; x < t.right(); ++x, p += 3) {
            const int u = turned ? y - where.y : x - where.x, v = turned ? x - where.x : y - where.y;
            const bool light = stripe_set(kColumnStripes, u) != stripe_set(kRowStripes, v);
            const uint8_t* c = light ? light_colour : dark_colour;
            p[0] = c[0];
            p[1] = c[1];
            p[2] = c[2];
        }
    }
}

}  // namespace

void render_sample_frame(const SampleClipSpec& s, int frame, BgrImage* out) {
    if (out->width != s.width || out->height != s.height) *out = BgrImage(s.width, s.height);
    for (int y = 0; y < s.height; ++y) {
        uint8_t* p = out->row(y);
        for (int x = 0; x < s.width; ++x, p += 3) {
            // Soft waves plus a faint grain: texture that the codec keeps well.
            const double a = std::sin(x * 0.11) * std::cos(y * 0.07);
            const double b = std::sin((x + 2 * y) * 0.045);
            const double grain = static_cast<int>(hash(static_cast<uint32_t>(x), static_cast<uint32_t>(y)) % 9) - 4;
            p[0] = clamp_byte(96 + 30 * a + 20 * b + grain);
            p[1] = clamp_byte(128 + 25 * b + 15 * a + grain);
            p[2] = clamp_byte(95 + 25 * a - 15 * b + grain);
        }
    }
    if (frame < s.hidden_first || frame > s.hidden_last)
        draw_pattern(out, sample_target_rect(s, frame), false, kLight, kDark);
    for (const SampleObject& o : s.others) {
        const Rect r = sample_object_rect(s, o, frame);
        if (o.look_alike) draw_pattern(out, r, false, kLight, kDark);
        else draw_pattern(out, r, true, kOtherLight, kOtherDark);
    }
}

std::vector<std::string> sample_encode_arguments(const std::string& ffmpeg, const SampleClipSpec& s,
                                                 const std::string& path) {
    char rate[32];
    std::snprintf(rate, sizeof rate, "%d/%d", s.rate.num, s.rate.den);
    std::vector<std::string> args = {ffmpeg, "-nostdin", "-hide_banner", "-loglevel", "error", "-y",
                                     "-f", "rawvideo", "-pix_fmt", "bgr24",
                                     "-s", std::to_string(s.width) + "x" + std::to_string(s.height),
                                     "-framerate", rate, "-i", "pipe:0"};
    if (s.audio) {
        char tone[96];
        std::snprintf(tone, sizeof tone, "sine=frequency=440:sample_rate=48000:duration=%.6f",
                      static_cast<double>(s.frames) * s.rate.den / s.rate.num);
        args.insert(args.end(), {"-f", "lavfi", "-i", tone, "-map", "0:v", "-map", "1:a", "-c:a", "aac", "-b:a", "96k"});
    }
    // 4:2:0 needs even sizes; an odd-sized sample (for testing padding) keeps full chroma.
    const bool odd = (s.width | s.height) & 1;
    args.insert(args.end(), {"-c:v", "libx264", "-preset", s.preset, "-crf", std::to_string(s.crf), "-pix_fmt",
                             odd ? "yuv444p" : "yuv420p", path});
    return args;
}

std::string sample_clip_name(const SampleClipSpec& s) {
    // The recipe's version is part of the name, so a cache never serves a clip of an older recipe.
    constexpr int kRecipeVersion = 4;
    char name[160];
    std::snprintf(name, sizeof name, "redact-sample-v%d-%dx%d-%d-%d_%d-t%dx%d-%s%s-crf%d-h%d_%d", kRecipeVersion,
                  s.width, s.height, s.frames, s.rate.num, s.rate.den, s.target_width, s.target_height,
                  s.preset.c_str(), s.audio ? "-audio" : "", s.crf, s.hidden_first, s.hidden_last);
    std::string text = name;
    for (const SampleObject& o : s.others) {
        char part[96];
        std::snprintf(part, sizeof part, "-o%d_%d_%dx%d_%.3g_%.3g%s%s", o.start.x, o.start.y, o.start.w, o.start.h,
                      o.vx, o.vy, o.follows ? "f" : "", o.look_alike ? "a" : "");
        text += part;
    }
    return text + ".mp4";
}

bool make_sample_clip(const std::string& ffmpeg, const SampleClipSpec& spec, const std::string& path,
                      std::string* error) {
    PendingOutput out(path, "sample");
    if (!out.create(error)) return false;
    ChildProcess child;
    if (!child.start(sample_encode_arguments(ffmpeg, spec, out.temp_path()), true, error)) return false;
    BgrImage frame;
    for (int n = 0; n < spec.frames; ++n) {
        render_sample_frame(spec, n, &frame);
        if (!child.write_stdin(frame.pixels.data(), frame.pixels.size())) break;
    }
    const ChildExit e = child.wait();
    if (!e.ok()) {
        *error = path + ": " + ffmpeg + " could not encode the sample clip (" + e.describe() + ")";
        return false;
    }
    return out.commit(true, error);
}

}  // namespace qx_redact

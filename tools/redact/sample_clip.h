// The sample clips of qx-redact: a textured background with one target moving over it on a
// known path, so a run can be checked against the truth. `make demo` and the tool's tests make
// their clips with this recipe, piping the frames into the ffmpeg program.
#pragma once

#include <string>
#include <vector>

#include "frame_rate.h"
#include "image.h"
#include "rect.h"

namespace qx_redact {

// Another object drawn over the scene, in front of the target.
struct SampleObject {
    Rect start;           // its rectangle in frame 0; with `follows`, x and y are an offset from the target
    double vx = 0;        // pixels per frame
    double vy = 0;
    bool follows = false;     // moves with the target, at the offset of `start`
    bool look_alike = false;  // wears the target's own pattern; else a pattern of other colours
};

struct SampleClipSpec {
    int width = 320;
    int height = 240;
    int frames = 100;
    FrameRate rate{25, 1};
    int target_width = 48;
    int target_height = 40;
    bool audio = true;  // a 440 Hz tone over the whole clip
    std::string preset = "ultrafast";
    int crf = 16;
    // Frames first..last in which the target is not drawn (it goes on moving unseen), as when
    // something passes in front of it; none by default.
    int hidden_first = -1;
    int hidden_last = -1;
    std::vector<SampleObject> others{};  // drawn in this order, over the target
};

// The target's true rectangle in `frame`.
Rect sample_target_rect(const SampleClipSpec& spec, int frame);

// The rectangle of `object` in `frame` (it may reach beyond the frame).
Rect sample_object_rect(const SampleClipSpec& spec, const SampleObject& object, int frame);

// Draws `frame`: the background and the target at sample_target_rect(). `out` is resized.
void render_sample_frame(const SampleClipSpec& spec, int frame, BgrImage* out);

// The argument vector that encodes raw bgr24 frames from standard input into `path` (H.264 in
// 4:2:0, AAC audio when the recipe asks for audio).
std::vector<std::string> sample_encode_arguments(const std::string& ffmpeg, const SampleClipSpec& spec,
                                                 const std::string& path);

// A file name that tells clips of different specs (and recipes) apart, for caches.
std::string sample_clip_name(const SampleClipSpec& spec);

// Renders the clip and encodes it into `path`; the file appears only when complete. False with a
// reason naming the file.
bool make_sample_clip(const std::string& ffmpeg, const SampleClipSpec& spec, const std::string& path,
                      std::string* error);

}  // namespace qx_redact

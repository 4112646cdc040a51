// The command line of qx-redact: what the user asked for, parsed and checked for form.
// Checks that need the video (targets inside the frame, frames in range) come later.
#pragma once

#include <string>
#include <vector>

#include "progress.h"
#include "cover_style.h"
#include "rect.h"

namespace qx_redact {

// One --target: the rectangle of the object in frame `frame`. `frame_given` is false when the
// user left out @FRAME (the anchor is then the first frame worked on). `id` names the target
// (ID: before the rectangle) so that several anchors can belong to one; 0 when not given (a
// target of its own).
struct TargetSpec {
    int id = 0;
    Rect rect;
    int frame = 0;
    bool frame_given = false;
};

struct RedactOptions {
    std::string input;
    std::string output;
    std::vector<TargetSpec> targets;
    CoverStyle style = CoverStyle::mosaic;
    BoxColor color{};  // of --style box
    bool color_given = false;
    int block = 0;     // mosaic block size; 0 = chosen from the frame size
    int from = 0;      // first frame worked on
    int to = -1;       // last frame worked on; -1 = the last frame of the video
    int crf = 18;
    std::string preset = "medium";
    std::string boxes_path;    // empty = no boxes given in a tracks-format CSV
    std::string tracks_path;   // empty = no CSV
    std::string preview_path;  // empty = no contact sheet
    bool keep_audio = true;
    bool fail_secure = false;
    bool force = false;
    bool quiet = false;
    bool pick = false;   // --pick: the targets are dragged in a window instead
    int pick_frame = 0;  // the frame the --pick window opens on
    bool pick_frame_given = false;
    ProgressObserver on_progress;  // for a host that runs the job in-process (the Python module)
};

// --batch MANIFEST: one run per row of the manifest, with the other options common to all rows.
struct BatchRequest {
    std::string manifest;     // empty = a single run on INPUT
    int row = 0;              // --row N: only row N (counted from 1 after the header); 0 = every row
    bool check_only = false;  // --check: check the rows and print how many there are; run none
};

enum class ParseOutcome { run, help, version, error };

struct ParseResult {
    ParseOutcome outcome = ParseOutcome::error;
    RedactOptions options;
    BatchRequest batch;
    std::string error;  // for ParseOutcome::error: one line, without the program name
};

// Parses argv[1..] (options may come before or after INPUT; --name=value and --name value both work).
ParseResult parse_arguments(const std::vector<std::string>& args);

// Parses "[ID:]X,Y,W,H[@FRAME]"; returns false with a reason on bad text.
bool parse_target(const std::string& text, TargetSpec* target, std::string* why);

// The x264 presets --preset accepts.
bool is_known_preset(const std::string& name);

std::string help_text();
std::string version_text();

}  // namespace qx_redact

#include "pick_run.h"

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "exit_codes.h"
#include "pick_session.h"
#include "pick_window.h"
#include "redact_run.h"
#include "source_facts.h"
#include "video_reader.h"

namespace qx_redact {
namespace {

namespace fs = std::filesystem;

bool set(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

// New targets are numbered above every ID given on the command line, so none joins one by chance.
int first_free_id(const std::vector<TargetSpec>& given) {
    int id = 1;
    for (const TargetSpec& t : given) id = std::max(id, t.id + 1);
    return id;
}

// Opens INPUT upright and lets the user pick; the boxes, or nullopt after a failure or a cancel
// (`code` then says which).
std::optional<std::vector<PickedBox>> pick(const RedactOptions& o, std::FILE* err, int* code) {
    const auto fail = [&](int c, const std::string& message) {
        std::fprintf(err, "qx-redact: %s\n", message.c_str());
        *code = c;
        return std::nullopt;
    };
    const PickDisplay display;  // before the reader, and outliving it
    if (!display.ok()) return fail(kExitUsage, "--pick: " + display.error());
    const std::string input = fs::absolute(o.input).string();
    VideoReader in;
    SourceFacts facts;
    std::string error;
    if (!in.open(input, &error) || !read_source_facts(input, &facts, &error))
        return fail(kExitInputUnreadable, o.input + ": " + error);
    if (facts.display_turns > 0) in.set_display_turns(facts.display_turns);
    if (!in.wait_for_index({}, &error)) return fail(kExitInputUnreadable, o.input + ": " + error);
    if (o.pick_frame >= in.frame_count())
        return fail(kExitUsage, "--frame " + std::to_string(o.pick_frame) + ": " + o.input + " has frames 0 to " +
                                    std::to_string(in.frame_count() - 1));

    PickSession session(in.width(), in.height(), in.frame_count(), o.pick_frame, first_free_id(o.targets));
    switch (pick_in_window(display, in, fs::path(o.input).filename().string(), &session, &error)) {
        case PickWindowFailure::none: break;
        case PickWindowFailure::no_display: return fail(kExitUsage, "--pick: " + error);
        case PickWindowFailure::unreadable_frame: return fail(kExitInputUnreadable, error);
    }
    if (session.state() != PickState::accepted) {
        *code = kExitCancelled;
        return std::nullopt;
    }
    return session.boxes();
}

}  // namespace

int run_pick(const RedactOptions& options, std::FILE* out, std::FILE* err) {
    if (!set("DISPLAY") && !set("WAYLAND_DISPLAY")) {
        std::fprintf(err,
                     "qx-redact: --pick needs a display to open its window on (DISPLAY and WAYLAND_DISPLAY "
                     "are not set)\n");
        return kExitUsage;
    }
    // A run that would refuse OUTPUT says so before the user has picked anything.
    if (!options.output.empty())
        if (const auto f = check_run_paths(options)) {
            std::fprintf(err, "qx-redact: %s\n", f->message.c_str());
            return f->code;
        }
    int code = kExitOk;
    const auto boxes = pick(options, err, &code);
    if (!boxes) return code;
    if (options.output.empty()) {
        std::fprintf(out, "%s\n", picked_targets_line(*boxes).c_str());
        return std::fflush(out) == 0 ? kExitOk : kExitFailure;
    }
    RedactOptions run = options;
    for (const TargetSpec& t : picked_target_specs(*boxes)) run.targets.push_back(t);
    return run_redaction(run, err);
}

}  // namespace qx_redact

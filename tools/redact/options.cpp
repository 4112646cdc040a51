/*
 * Turns the argument list into a ParseResult in one pass from left to right, then checks the rules
 * that span several options. parse_arguments hands the list to a Parser, whose run() sends options
 * to option() and stores the one plain argument as INPUT; check() comes last because options may
 * stand in any order. The steps share one result and one index, and return false once fail() has
 * stored the error, so the first problem found is the one reported. Numbers in options and targets
 * go through the same strict integer reader.
 */
#include "options.h"

#include <array>
#include <charconv>
#include <map>
#include <utility>

namespace qx_redact {
namespace {

// A decimal integer filling the whole text, within [low, high].
bool parse_int(const std::string& text, int low, int high, int* out) {
    // `*out` is written on success alone, so a refused number leaves the default in place.
    // from_chars takes no leading space or plus sign, reports overflow through `ec`, and stops at
    // the first foreign character: "12x" yields 12 with `ptr` short of `end`, and is refused.
    int value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || ptr != end || text.empty() || value < low || value > high) return false;
    *out = value;
    return true;
}

constexpr int kMaxCoordinate = 1 << 16;  // larger than any frame FFmpeg decodes
// Far enough below the int limit that adding one to an accepted frame number cannot overflow.
constexpr int kMaxFrame = 1 << 30;
constexpr int kMaxBlock = 4096;
constexpr int kMaxTargetId = 1 << 20;
constexpr int kMaxRow = 1 << 30;

// Holds a reference to the arguments, so the vector must outlive the parser. `i` is a member
// because take_value() moves it past a value that stands in an argument of its own.
struct Parser {
    const std::vector<std::string>& args;
    ParseResult result;
    size_t i = 0;
    bool input_seen = false;

    // Returns false so that callers can report and leave in one statement. Options read so far
    // stay in `result`; the outcome tells that they must not be used.
    bool fail(const std::string& why) {
        result.outcome = ParseOutcome::error;
        result.error = why;
        return false;
    }

    // The value of an option given as "--name=value" (inline) or "--name value".
    bool take_value(const std::string& name, const std::string* inline_value, std::string* value) {
        if (inline_value) {
            *value = *inline_value;
            return true;
        }
        // The next argument is taken whatever it looks like, so "--from -5" gets the range message
        // instead of "unknown option '-5'".
        if (i + 1 >= args.size()) return fail("option " + name + " needs a value");
        *value = args[++i];
        return true;
    }

    bool int_option(const std::string& name, const std::string& value, int low, int high, int* out) {
        if (parse_int(value, low, high, out)) return true;
        return fail("option " + name + " wants a whole number from " + std::to_string(low) + " to " +
                    std::to_string(high) + ", not '" + value + "'");
    }

    bool option(const std::string& name, const std::string* inline_value) {
        RedactOptions& o = result.options;
        // Built anew for each option, as the pointers lead into this parser's own result.
        // --no-audio stays out of the table because it clears its field where the others set
        // theirs.
        const std::map<std::string, bool*> flags = {{"--fail-secure", &o.fail_secure},
                                                    {"--force", &o.force},
                                                    {"--quiet", &o.quiet},
                                                    {"--pick", &o.pick},
                                                    {"-q", &o.quiet},
                                                    {"--check", &result.batch.check_only}};
        if (auto f = flags.find(name); f != flags.end() || name == "--no-audio") {
            // Tests the pointer, not the text: "--force=" is refused just like "--force=1".
            if (inline_value) return fail("option " + name + " takes no value");
            if (f != flags.end()) *f->second = true;
            else o.keep_audio = false;
            return true;
        }
        std::string value;
        if (name == "-o" || name == "--output") {
            if (!take_value(name, inline_value, &value)) return false;
            if (value.empty()) return fail("option " + name + " needs a file name");
            o.output = value;
        } else if (name == "--target") {
            if (!take_value(name, inline_value, &value)) return false;
            TargetSpec target;
            std::string why;
            if (!parse_target(value, &target, &why)) return fail("--target '" + value + "': " + why);
            // Targets add up over repeated --target options; for the other options that take a
            // value, the last one given wins.
            o.targets.push_back(target);
        } else if (name == "--style") {
            if (!take_value(name, inline_value, &value)) return false;
            if (!parse_cover_style(value, &o.style)) return fail("unknown --style '" + value + "' (mosaic, blur or box)");
        } else if (name == "--color") {
            if (!take_value(name, inline_value, &value)) return false;
            if (!parse_box_color(value, &o.color))
                return fail("--color '" + value + "': give #RRGGBB or black, white, gray");
            // Whether a colour makes sense depends on --style, which may still follow, so this
            // only notes that one was given and check() decides.
            o.color_given = true;
        } else if (name == "--block") {
            // The lower bound keeps 0 out of reach of the user, since 0 in `block` means that the
            // size is chosen automatically. int_option() runs only when there is a value, so the
            // message about a missing one is not overwritten.
            if (!take_value(name, inline_value, &value) || !int_option(name, value, 2, kMaxBlock, &o.block)) return false;
        } else if (name == "--from") {
            if (!take_value(name, inline_value, &value) || !int_option(name, value, 0, kMaxFrame, &o.from)) return false;
        } else if (name == "--to") {
            if (!take_value(name, inline_value, &value) || !int_option(name, value, 0, kMaxFrame, &o.to)) return false;
        } else if (name == "--frame") {
            if (!take_value(name, inline_value, &value) || !int_option(name, value, 0, kMaxFrame, &o.pick_frame))
                return false;
            // Frame 0 is also the default, so the number alone could not tell check() that --frame
            // was used without --pick.
            o.pick_frame_given = true;
        } else if (name == "--crf") {
            if (!take_value(name, inline_value, &value) || !int_option(name, value, 0, 51, &o.crf)) return false;
        } else if (name == "--preset") {
            if (!take_value(name, inline_value, &value)) return false;
            if (!is_known_preset(value)) return fail("unknown --preset '" + value + "' (try medium, fast or slow)");
            o.preset = value;
        } else if (name == "--boxes") {
            if (!take_value(name, inline_value, &value)) return false;
            // An empty path is how the options say "not given", so "--boxes=" would otherwise be
            // dropped without a word. The same holds for --tracks, --preview and --batch below.
            if (value.empty()) return fail("option --boxes needs a file name");
            o.boxes_path = value;
        } else if (name == "--tracks") {
            if (!take_value(name, inline_value, &value)) return false;
            if (value.empty()) return fail("option --tracks needs a file name");
            o.tracks_path = value;
        } else if (name == "--preview") {
            if (!take_value(name, inline_value, &value)) return false;
            if (value.empty()) return fail("option --preview needs a file name");
            o.preview_path = value;
        } else if (name == "--batch") {
            if (!take_value(name, inline_value, &value)) return false;
            if (value.empty()) return fail("option --batch needs a file name");
            result.batch.manifest = value;
        } else if (name == "--row") {
            // Rows start at 1, which lets check() read any value above 0 as "--row was given".
            if (!take_value(name, inline_value, &value) || !int_option(name, value, 1, kMaxRow, &result.batch.row))
                return false;
        } else {
            return fail("unknown option '" + name + "' (see --help)");
        }
        return true;
    }

    bool run() {
        // The result starts out as an error, so a run has to be declared here; fail() turns it
        // back.
        result.outcome = ParseOutcome::run;
        bool only_files = false;
        for (i = 0; i < args.size(); ++i) {
            const std::string& a = args[i];
            // Help and version end the parse at once and skip check(), so they work without INPUT
            // or OUTPUT. Arguments before them have been parsed by then: an unknown option ahead
            // of --help is still an error.
            if (!only_files && (a == "--help" || a == "-h")) {
                result.outcome = ParseOutcome::help;
                return true;
            }
            if (!only_files && a == "--version") {
                result.outcome = ParseOutcome::version;
                return true;
            }
            if (!only_files && a == "--") {
                only_files = true;
                continue;
            }
            // A lone "-" is too short to be an option and is taken as INPUT, as is a name with a
            // leading dash after "--".
            if (!only_files && a.size() > 1 && a[0] == '-') {
                const size_t eq = a.find('=');
                // Only long options are split, and at the first '=': "--output=a=b.mp4" gives the
                // value "a=b.mp4", while "-o=x" stays whole and is an unknown option.
                if (a.rfind("--", 0) == 0 && eq != std::string::npos) {
                    const std::string value = a.substr(eq + 1);
                    if (!option(a.substr(0, eq), &value)) return false;
                } else if (!option(a, nullptr)) {
                    return false;
                }
                continue;
            }
            if (input_seen) return fail("more than one INPUT given ('" + result.options.input + "' and '" + a + "')");
            result.options.input = a;
            // A flag of its own, because an empty argument also counts as an INPUT and leaves
            // `input` looking unset.
            input_seen = true;
        }
        return check();
    }

    // Needs the whole command line, so it must run after the last argument. The batch branch and
    // the single run with an output both go on to the colour and range rules at the end.
    bool check() {
        const RedactOptions& o = result.options;
        if (!result.batch.manifest.empty()) {
            if (o.pick) return fail("--pick works on one INPUT, not with --batch");
            if (!check_batch()) return false;
        } else if (result.batch.row > 0 || result.batch.check_only) {
            return fail(std::string(result.batch.row > 0 ? "--row" : "--check") + " goes with --batch MANIFEST");
        } else {
            if (o.input.empty()) return fail("no INPUT video given");
            if (o.pick_frame_given && !o.pick) return fail("--frame goes with --pick");
            if (o.pick && o.output.empty()) {
                // Without -o the picked targets are printed; what only a run uses would be dropped unseen.
                if (!o.targets.empty() || !o.boxes_path.empty() || !o.tracks_path.empty() || !o.preview_path.empty())
                    return fail(
                        "--pick without -o prints the targets; --target, --boxes, --tracks and --preview go with -o");
                return true;
            }
            if (o.output.empty()) return fail("no OUTPUT given (use -o FILE)");
            // With --pick the targets come from the window, and --boxes can supply them from a
            // file, so --target is required only when neither is there.
            if (o.targets.empty() && o.boxes_path.empty() && !o.pick)
                return fail("no --target given: say what to cover, e.g. --target 100,80,64,64");
        }
        if (o.color_given && o.style != CoverStyle::box) return fail("--color goes with --style box");
        // The default -1 stands for the last frame of the video and cannot be compared yet. Equal
        // bounds pass: "--from 10 --to 10" means one frame.
        if (o.to >= 0 && o.to < o.from)
            return fail("--to " + std::to_string(o.to) + " lies before --from " + std::to_string(o.from));
        return true;
    }

    // The manifest gives each row its files and targets; options naming one file would be
    // shared by every row.
    bool check_batch() {
        const RedactOptions& o = result.options;
        if (!o.input.empty())
            return fail("--batch takes the inputs from its manifest; '" + o.input + "' is one too many");
        const std::pair<const char*, bool> per_row[] = {{"-o", !o.output.empty()},
                                                        {"--target", !o.targets.empty()},
                                                        {"--boxes", !o.boxes_path.empty()},
                                                        {"--tracks", !o.tracks_path.empty()},
                                                        {"--preview", !o.preview_path.empty()}};
        // The table's order decides which option is named when several are given: with both
        // --tracks and -o, the message is about -o.
        for (const auto& [name, given] : per_row)
            if (given)
                return fail(std::string(name) +
                            " does not go with --batch (the manifest names each row's files and targets)");
        return true;
    }
};

}  // namespace

// Peels the optional parts off from the outside before the rectangle is read: "3:100,80,64,64@250"
// gives ID 3, then frame 250, and leaves "100,80,64,64". `*target` is written only at the very
// end, so a failure leaves the caller's value untouched.
bool parse_target(const std::string& text, TargetSpec* target, std::string* why) {
    std::string rect_text = text;
    TargetSpec t;
    if (const size_t colon = text.find(':'); colon != std::string::npos) {
        if (!parse_int(text.substr(0, colon), 1, kMaxTargetId, &t.id)) {
            *why = "the ID before ':' must be a whole number from 1 to " + std::to_string(kMaxTargetId);
            return false;
        }
        rect_text = text.substr(colon + 1);
    }
    if (const size_t at = rect_text.find('@'); at != std::string::npos) {
        const std::string frame_text = rect_text.substr(at + 1);
        rect_text = rect_text.substr(0, at);
        if (!parse_int(frame_text, 0, kMaxFrame, &t.frame)) {
            *why = "the frame after '@' must be a whole number of 0 or more";
            return false;
        }
        // Keeps "@0" apart from a target without a frame, since both have 0 in `frame`.
        t.frame_given = true;
    }
    std::array<int, 4> v{};
    size_t start = 0;
    for (size_t k = 0; k < v.size(); ++k) {
        const size_t comma = rect_text.find(',', start);
        const bool last = k + 1 == v.size();
        // The fourth number must be the one without a comma after it. "1,2,3" fails at the third
        // number, where a comma is missing, and "1,2,3,4,5" at the fourth, where one is left over.
        if (last != (comma == std::string::npos)) {
            *why = "expected four numbers X,Y,W,H";
            return false;
        }
        const std::string part = rect_text.substr(start, last ? std::string::npos : comma - start);
        // A position may be 0, but a width or height of 0 would cover nothing.
        const int low = k < 2 ? 0 : 1;
        if (!parse_int(part, low, kMaxCoordinate, &v[k])) {
            *why = k < 2 ? "X and Y must be whole numbers of 0 or more"
                         : "W and H must be whole numbers of 1 or more";
            return false;
        }
        start = comma + 1;
    }
    t.rect = {v[0], v[1], v[2], v[3]};
    *target = t;
    return true;
}

// Compares whole names with case, so "Fast" is not known.
bool is_known_preset(const std::string& name) {
    static const std::array<const char*, 10> presets = {"ultrafast", "superfast", "veryfast", "faster", "fast",
                                                        "medium",    "slow",      "slower",   "veryslow", "placebo"};
    for (const char* p : presets)
        if (name == p) return true;
    return false;
}

ParseResult parse_arguments(const std::vector<std::string>& args) {
    Parser parser{args, {}};
    // The return value can be ignored: the outcome in `result` already says whether parsing
    // failed.
    parser.run();
    return parser.result;
}

}  // namespace qx_redact

// qx-fsb: looks into frame-store recordings (a main header and fixed-size frames, each a frame
// header, an image and a frame footer) and takes pictures, telemetry and video out of them.
#include "fsb_commands.h"

#include "redact/exit_codes.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace qx_fsb;

// The option names, ranges and exit codes in this text are typed by hand and checked in `parse`,
// so a limit changed there, such as 0 to 51 for --crf, has to be changed here too.
constexpr char kHelp[] = R"(usage: qx-fsb COMMAND FILE [options]

Commands:
  info FILE                       picture size, depth, frame count, header and footer sizes, rate
  telemetry FILE [-o CSV]         one CSV line per frame: the telemetry fields each frame has
                                  (empty cells for the others); standard output without -o
  frame FILE N -o OUT.png         frame N (from 0) as an upright 24-bit PNG picture
  export FILE -o OUT.mp4 [--crf N] [--from N --to M] [--quiet]
                                  the frames (N to M, both included) as H.264 video through ffmpeg;
                                  --crf from 0 (lossless) to 51, 18 by default

A file whose main header begins with its own VideoInfo1_st (56 bytes, size field 56) describes its
layout. For other files, or to override it, give:
  --size WxH --format gray8|gray16|bgr24|bgra32
  [--main-header BYTES] [--frame-header BYTES] [--frame-footer BYTES] [--rate FPS]
Telemetry is read from frame footers written by CStdMetaEncoder ("QXMT" records).
Outputs appear only once complete and never replace an existing file.

Examples:
  qx-fsb info flight.fsb
  qx-fsb telemetry flight.fsb -o flight.csv
  qx-fsb frame flight.fsb 120 -o frame120.png
  qx-fsb export flight.fsb -o flight.mp4 --crf 20 --from 100 --to 399
  qx-fsb info raw.fsb --size 640x480 --format gray8 --frame-footer 152

Exit codes: 0 done, 1 other failure, 2 usage, 3 FILE unreadable or not a frame store of that
layout, 4 output not writable or already there, 5 encoding failed, 130 / 143 interrupted.
)";

// Returns the exit code so that `main` can report a problem and leave in one statement; the
// message goes to stderr, which keeps it out of a CSV written to standard output.
int usage(const std::string& problem) {
    std::fprintf(stderr, "qx-fsb: %s (qx-fsb --help lists the commands)\n", problem.c_str());
    return qx_redact::kExitUsage;
}

// A whole decimal number in [low, high].
bool number(const std::string& text, long low, long high, long& value) {
    // `end` must reach the terminating zero, so "12x" fails although strtol reads 12 from it.
    // Empty text needs its own test, because there `end` is at the terminator too. `value` is
    // written even when the result is false, so callers use it only after true.
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so a value left by an
    // earlier call would make a good number fail.
    errno = 0;
    value = std::strtol(text.c_str(), &end, 10);
    return !text.empty() && end && *end == '\0' && errno == 0 && value >= low && value <= high;
}

// What `parse` collects: the words that are not options, in order (command, FILE, then N for
// `frame`), and the options sorted by who uses them. An option that is not given leaves its field
// at the struct's default.
struct command_line_st {
    std::vector<std::string> positional;
    layout_options_st layout;
    export_options_st exporting;
};

// Parses the options; empty text when all is well, else the problem.
std::string parse(int argc, char** argv, command_line_st& c) {
    // Options and positional words may be mixed in any order, and an option given twice keeps its
    // last value. The first problem ends the parse, leaving `c` partly filled.
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // A lone "-" counts as a positional word, as does an empty argument.
        const bool flag = a.size() > 1 && a[0] == '-';
        if (!flag) {
            c.positional.push_back(a);
            continue;
        }
        if (a == "--quiet") {
            c.exporting.quiet = true;
            continue;
        }
        // --quiet is handled above because it is the only option without a value. From here on the
        // next argument is consumed whatever it looks like, so "--crf -5" reaches the range check
        // as "-5" and fails there.
        if (i + 1 == argc)
            return a + ": needs a value";
        const std::string v = argv[++i];
        long n = 0;
        if (a == "-o") {
            c.exporting.output = v;
        } else if (a == "--size") {
            // Splits at the first x: "640x480" gives 640 and 480, while "640x480x3" fails because
            // "480x3" is not a whole number.
            const std::size_t x = v.find('x');
            long w = 0, h = 0;
            if (x == std::string::npos || !number(v.substr(0, x), 1, 16384, w) || !number(v.substr(x + 1), 1, 16384, h))
                return "--size " + v + ": not WxH";
            c.layout.width = static_cast<int>(w);
            c.layout.height = static_cast<int>(h);
        } else if (a == "--format") {
            // A zero result means an unknown name, which is why the lookup can serve as the test.
            if (!pixel_format_named(v))
                return "--format " + v + ": not gray8, gray16, bgr24 or bgra32";
            c.layout.pixelFormat = pixel_format_named(v);
        } else if (a == "--main-header" || a == "--frame-header" || a == "--frame-footer") {
            // 16 << 20 is 16777216, so each of the three sizes may be from 0 to 16 MiB and fits an
            // int.
            if (!number(v, 0, 16 << 20, n))
                return a + " " + v + ": not a byte count";
            (a == "--main-header" ? c.layout.mainHeader : a == "--frame-header" ? c.layout.frameHeader
                                                                                 : c.layout.frameFooter) = static_cast<int>(n);
        } else if (a == "--rate") {
            char* end = nullptr;
            const float rate = std::strtof(v.c_str(), &end);
            // The range is written as a negated "inside" test so that "nan", which strtof accepts,
            // is refused as well: every comparison with it is false.
            if (v.empty() || *end != '\0' || !(rate > 0.0f && rate <= 1000.0f))
                return "--rate " + v + ": not a frame rate";
            c.layout.rate = rate;
        } else if (a == "--crf") {
            if (!number(v, 0, 51, n))
                return "--crf " + v + ": not a number from 0 to 51";
            c.exporting.crf = static_cast<int>(n);
        } else if (a == "--from" || a == "--to") {
            // The upper bound is the largest 32-bit int, so the cast below keeps the value.
            // Whether the file has such a frame is not checked here.
            if (!number(v, 0, 0x7FFFFFFF, n))
                return a + " " + v + ": not a frame number";
            (a == "--from" ? c.exporting.from : c.exporting.to) = static_cast<int>(n);
        } else {
            return a + ": unknown option";
        }
    }
    return {};
}

}  // namespace

int main(int argc, char** argv) {
    // Help is looked for before parsing, so it wins over any mistake elsewhere on the line and
    // exits with 0.
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(kHelp, stdout);
            return qx_redact::kExitOk;
        }
    command_line_st c;
    if (const std::string problem = parse(argc, argv, c); !problem.empty())
        return usage(problem);
    // `p`, `command` and `output` are references into `c`, which has to outlive the dispatch
    // below.
    const std::vector<std::string>& p = c.positional;
    if (p.empty())
        return usage("no command");
    const std::string& command = p[0];
    const std::string& output = c.exporting.output;
    // Each command is matched together with its word count; a known command with the wrong count
    // falls through to the last line.
    if (command == "info" && p.size() == 2)
        return run_info(p[1], c.layout);
    if (command == "telemetry" && p.size() == 2)
        return run_telemetry(p[1], c.layout, output);
    if (command == "frame" && p.size() == 3) {
        long n = 0;
        // N is positional, so `parse` has not checked it; it is still text here.
        if (!number(p[2], 0, 0x7FFFFFFF, n))
            return usage("frame " + p[2] + ": not a frame number");
        if (output.empty())
            return usage("frame: -o OUT.png is needed");
        return run_frame(p[1], c.layout, static_cast<int>(n), output);
    }
    if (command == "export" && p.size() == 2) {
        if (output.empty())
            return usage("export: -o OUT.mp4 is needed");
        return run_export(p[1], c.layout, c.exporting);
    }
    // Tells a misspelt command from a known one given too few or too many words, so that the
    // message names the right mistake.
    if (command != "info" && command != "telemetry" && command != "frame" && command != "export")
        return usage(command + ": unknown command");
    return usage(command + ": wrong number of arguments");
}

// Scores trackers and the host tool on the hand-annotated real-footage tracking set
// (bench/tracking/): one table per method, one row per target, and the same figures as CSV.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tracking_set_clip.h"
#include "tracking_set_frames_csv.h"
#include "tracking_set_report.h"
#include "tracking_set_run_trackers.h"
#include "tracking_set_tool.h"
#include "tracking_set_trackers.h"
#include "tracking_set_truth.h"

namespace {

using namespace tracking_set;

// Accepted in --methods and listed by usage() in addition to the entries of tracker_table(); it
// also begins the names of the tool's per-frame files.
constexpr const char* kToolMethod = "tool";

// work and csv start empty and are filled by parse(): work from where the program lies, csv from
// the final value of work.
struct Options {
    std::string set = QX_TRACKING_SET_DIR;
    std::string work;
    std::string csv;
    std::vector<std::string> targets;  // names or name prefixes; empty: all
    std::vector<std::string> methods;  // empty: all
    ToolOptions tool;
};

// Splits at commas and drops empty items, so "A,,B" gives A and B. An empty value gives an empty
// list, which selected() and wanted() take to mean everything.
std::vector<std::string> split_list(const std::string& s) {
    std::vector<std::string> out;
    std::string item;
    std::istringstream in(s);
    while (std::getline(in, item, ',')) {
        if (!item.empty()) out.push_back(item);
    }
    return out;
}

void usage(std::FILE* out) {
    std::fprintf(out,
                 "usage: tracking_set [options]\n"
                 "  --targets A,B      only these targets (a name or the start of names, e.g. vtest-)\n"
                 "  --methods A,B      only these methods:");
    for (const auto& e : tracker_table()) std::fprintf(out, " %s", e.name.c_str());
    std::fprintf(out,
                 " %s\n"
                 "  --redact PATH      the qx-redact to run (default: the one beside this program)\n"
                 "  --anchor-every N   give the tool an anchor every N frames (--target 1:X,Y,W,H@FRAME)\n"
                 "  --redact-arg ARG   pass ARG on to the tool (repeatable), e.g. --redact-arg=--fail-secure\n"
                 "  --set DIR          the truth files (default %s)\n"
                 "  --work DIR         clips and tool output (default: tracking-set beside bin/)\n"
                 "  --csv PATH         the figures as CSV (default WORK/results.csv)\n",
                 kToolMethod, QX_TRACKING_SET_DIR);
}

// Sets the defaults first so that options can replace them. A repeated option replaces its earlier
// value, except --redact-arg, which appends. Returns false once a message has been printed; --help
// ends the process with status 0.
bool parse(int argc, char** argv, Options* o) {
    // Linux's link to the running program, so the defaults do not depend on the current directory:
    // for /a/bin/tracking_set the tool is /a/bin/qx-redact and the work folder is /a/tracking-set.
    const std::filesystem::path bin = std::filesystem::read_symlink("/proc/self/exe").parent_path();
    o->tool.program = (bin / "qx-redact").string();
    o->work = (bin.parent_path() / "tracking-set").string();
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        std::string value;
        // Only the first '=' separates name and value, so --redact-arg=--x=1 passes on --x=1
        // whole.
        const auto eq = a.find('=');
        const bool inline_value = a.rfind("--", 0) == 0 && eq != std::string::npos;
        if (inline_value) {
            value = a.substr(eq + 1);
            a = a.substr(0, eq);
        }
        if (a == "--help" || a == "-h") {
            usage(stdout);
            std::exit(0);
        }
        // Names are checked before a value is fetched, so an unknown option at the end of the line
        // is reported as unknown and not as lacking a value.
        const bool takes_value = a == "--targets" || a == "--methods" || a == "--redact" || a == "--anchor-every" ||
                                 a == "--redact-arg" || a == "--set" || a == "--work" || a == "--csv";
        if (!takes_value) {
            std::fprintf(stderr, "tracking_set: unknown option '%s'\n", argv[i]);
            return false;
        }
        if (!inline_value) {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "tracking_set: %s needs a value\n", a.c_str());
                return false;
            }
            // Takes the next argument whatever it looks like, so "--redact-arg --quiet" hands on
            // --quiet; advancing i keeps the loop from reading it again as an option.
            value = argv[++i];
        }
        if (a == "--targets") o->targets = split_list(value);
        else if (a == "--methods") o->methods = split_list(value);
        else if (a == "--redact") o->tool.program = value;
        else if (a == "--redact-arg") o->tool.extraArgs.push_back(value);
        else if (a == "--set") o->set = value;
        else if (a == "--work") o->work = value;
        else if (a == "--csv") o->csv = value;
        else if (a == "--anchor-every") {
            char* end = nullptr;
            o->tool.anchorEvery = static_cast<int>(std::strtol(value.c_str(), &end, 10));
            // The number must use up the whole text, so "12x" is refused. An empty value converts
            // to 0 and is refused by the second test.
            if (*end != '\0' || o->tool.anchorEvery <= 0) {
                std::fprintf(stderr, "tracking_set: --anchor-every %s: expected a whole number above 0\n", value.c_str());
                return false;
            }
        }
    }
    // Derived after the loop so that --work counts wherever it stands: --work /w gives
    // /w/results.csv unless --csv named a file.
    if (o->csv.empty()) o->csv = (std::filesystem::path(o->work) / "results.csv").string();
    // selected() just skips names it does not find, so a misspelt method has to be caught here or
    // it would quietly be left out of the run.
    for (const auto& m : o->methods) {
        bool known = m == kToolMethod;
        for (const auto& e : tracker_table()) known = known || e.name == m;
        if (!known) {
            std::fprintf(stderr, "tracking_set: --methods: no method '%s' (see --help)\n", m.c_str());
            return false;
        }
    }
    return true;
}

// An empty list selects all. Names must match in full, unlike the prefixes that wanted() accepts.
bool selected(const std::vector<std::string>& methods, const std::string& name) {
    return methods.empty() || std::find(methods.begin(), methods.end(), name) != methods.end();
}

// Targets are picked by name or by the start of their names (e.g. all of one video).
bool wanted(const std::vector<std::string>& filter, const std::string& name) {
    if (filter.empty()) return true;
    for (const auto& f : filter) {
        // Searching backwards from position 0 can only match at the start, which makes this a
        // prefix test.
        if (name.rfind(f, 0) == 0) return true;
    }
    return false;
}

// Per-frame scores go to WORK/frames/METHOD-TARGET.csv; a file that cannot be written is reported
// and the run goes on.
void keep_frames(const Options& o, const std::string& method, const Target& t, const std::vector<FrameScore>& frames) {
    const std::filesystem::path folder = std::filesystem::path(o.work) / "frames";
    std::error_code ec;
    // Makes the work folder too if it is not there yet. The error_code form does not throw on a
    // file-system error, so the run is not ended here.
    std::filesystem::create_directories(folder, ec);
    std::string error;
    if (!write_frames_csv((folder / (method + "-" + t.name + ".csv")).string(), t, frames, &error)) {
        std::fprintf(stderr, "tracking_set: %s\n", error.c_str());
    }
}

}  // namespace

// Returns 0 when the report and the CSV were written, 1 when the truth cannot be loaded or the CSV
// not written, and 2 for bad arguments or when no target matches. A target or method that fails
// becomes a row in the report and leaves the status alone.
int main(int argc, char** argv) {
    Options o;
    if (!parse(argc, argv, &o)) return 2;
    std::vector<Target> all;
    std::string error;
    if (!load_set(o.set, &all, &error)) {
        std::fprintf(stderr, "tracking_set: %s\n", error.c_str());
        return 1;
    }
    // Holds pointers to the table's entries, which must therefore stay in place for the whole run.
    // The order is the table's, not that of --methods, and scores[i] below belongs to trackers[i].
    std::vector<const TrackerEntry*> trackers;
    for (const auto& e : tracker_table()) {
        if (selected(o.methods, e.name)) trackers.push_back(&e);
    }
    const bool runTool = selected(o.methods, kToolMethod);
    Report report;
    int targets = 0;
    for (const auto& t : all) {
        if (!wanted(o.targets, t.name)) continue;
        // Counted before the clip is made, so a target whose clip fails still counts as a match
        // for --targets.
        ++targets;
        std::fprintf(stderr, "tracking_set: %s (%s, frames %d to %d)\n", t.name.c_str(), t.video.c_str(), t.first,
                     t.last());
        const std::string clip = make_clip(t, o.work, &error);
        if (clip.empty()) {
            // Without a clip, the chosen methods each get a failed row with the reason, so the
            // target does not vanish from the tables. The -1 stands for no KCF time.
            TrackerScore failed;
            failed.error = error;
            for (const auto* e : trackers) report.add_tracker(e->name, e->what, t.name, failed, -1);
            ToolScore toolFailed;
            toolFailed.error = error;
            if (runTool) report.add_tool(t.name, toolFailed);
            continue;
        }
        const auto scores = run_trackers(trackers, clip, t);
        // KCF's time on this same target is the yardstick for the other trackers. It needs a pass
        // of its own because add_tracker() wants it even for trackers listed before KCF. It stays
        // -1 when KCF was not selected or failed.
        double kcfMs = -1;
        for (size_t i = 0; i < trackers.size(); ++i) {
            if (trackers[i]->name == "kcf" && scores[i].error.empty()) kcfMs = scores[i].msPerFrame;
        }
        for (size_t i = 0; i < trackers.size(); ++i) {
            report.add_tracker(trackers[i]->name, trackers[i]->what, t.name, scores[i], kcfMs);
            keep_frames(o, trackers[i]->name, t, scores[i].perFrame);
        }
        if (runTool) {
            // Runs after run_trackers() has returned, so the tool does not compete with the
            // trackers while they are timed.
            const ToolScore score = run_tool(o.tool, t, clip, o.work);
            report.add_tool(t.name, score);
            keep_frames(o, kToolMethod, t, score.perFrame);
        }
    }
    if (targets == 0) {
        std::fprintf(stderr, "tracking_set: no target of %s matches --targets\n", o.set.c_str());
        return 2;
    }
    // Printed before the CSV is written, so the tables are not lost when that file cannot be
    // opened.
    report.print(stdout);
    if (!report.write_csv(o.csv, &error)) {
        std::fprintf(stderr, "tracking_set: %s\n", error.c_str());
        return 1;
    }
    std::printf("\nfigures as CSV: %s\n", o.csv.c_str());
    return 0;
}

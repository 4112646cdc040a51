// qx-redact: follows targets through a video and covers them with a mosaic.
#include <cstdio>
#include <string>
#include <vector>

#include "batch_run.h"
#include "exit_codes.h"
#include "options.h"
#include "pick_run.h"
#include "redact_run.h"

// Parsing settles how the program ends or runs before any video is opened: help and version text
// go to stdout with kExitOk, a bad command line goes to stderr with kExitUsage, and the run
// outcome alone gets past the switch.
int main(int argc, char** argv) {
    using namespace qx_redact;
    const ParseResult parsed = parse_arguments(std::vector<std::string>(argv + 1, argv + argc));
    switch (parsed.outcome) {
        case ParseOutcome::help:
            std::fputs(help_text().c_str(), stdout);
            return kExitOk;
        case ParseOutcome::version:
            std::fputs(version_text().c_str(), stdout);
            return kExitOk;
        case ParseOutcome::error:
            std::fprintf(stderr, "qx-redact: %s\nTry 'qx-redact --help' for more information.\n", parsed.error.c_str());
            return kExitUsage;
        case ParseOutcome::run:
            break;
    }
    // The parser refuses --pick together with --batch, so the order of these two tests drops
    // neither request.
    if (!parsed.batch.manifest.empty()) return run_batch(parsed.batch, parsed.options, stdout, stderr);
    if (parsed.options.pick) return run_pick(parsed.options, stdout, stderr);
    return run_redaction(parsed.options, stderr);
}

// The exit codes of qx-redact, as --help documents them.
#pragma once

namespace qx_redact {

enum ExitCode : int {
    kExitOk = 0,
    kExitFailure = 1,           // anything not listed below (the error line says what)
    kExitUsage = 2,             // bad command line or a target that does not fit the video
    kExitInputUnreadable = 3,   // INPUT cannot be opened or a frame of it cannot be read
    kExitOutputUnwritable = 4,  // OUTPUT (or --tracks/--preview) cannot be written or exists
    kExitEncodingFailed = 5,    // the encoder or the audio step failed
    kExitUnsure = 6,            // OUTPUT written, but some frames of a target were uncertain or lost
                                // (not given with --fail-secure, which covers those frames wider)
    kExitCancelled = 9,         // --pick: the window was closed (Escape) without accepting
    kExitInterrupted = 130,     // stopped by SIGINT (SIGTERM gives 143); no output is left
};

// A --batch of several rows ends with 0 or kExitUnsure when every row was written, else with these.
enum BatchExitCode : int {
    kExitBatchPartial = 7,  // some rows failed, the others were written
    kExitBatchNone = 8,     // every row failed
};

}  // namespace qx_redact

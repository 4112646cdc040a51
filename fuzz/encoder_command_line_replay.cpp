// Generated corpus of the encoder command-line fuzz target: every sequence of up to 5 of the
// options and words the rewriting looks for, in every order (missing, repeated, at the end without
// a value). Whole options make accepted lines come out at a small depth, lone words the rest.
#include "replay.h"

void replay_generated(const replay_sink_ft& run) {
    replay_token_sequences({"-s 8x4", "-pix_fmt bgr24", "-pix_fmt bgra", "-i -", "-r 25", "-s", "-i", "bgr24", "\"a b\""},
                           5, " ", run);
}

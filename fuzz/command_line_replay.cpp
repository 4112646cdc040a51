// Generated corpus of the command-line fuzz target: every line of up to 6 characters over quotes,
// backslashes, blanks and a letter, in every order, which is where the splitting rules have their
// corners. The text seeds (command_line_seeds.txt) come in through --lines.
#include "replay.h"

void replay_generated(const replay_sink_ft& run) {
    replay_token_sequences({"a", " ", "\t", "\"", "\\"}, 6, "", run);
}

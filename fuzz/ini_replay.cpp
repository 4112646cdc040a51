// Generated corpus of the settings-file fuzz target: every input of up to 5 tokens (brackets,
// equals, comments, quotes, blanks, line ends, a byte-order mark) in every order, which is where
// the rules have their corners. The hex seeds (ini_seeds.txt) come in through --hex.
#include "replay.h"

void replay_generated(const replay_sink_ft& run) {
    replay_token_sequences({"[", "]", "=", ";", "\"", " ", "\r\n", "\n", "k", "\xEF\xBB\xBF"}, 5, "", run);
}

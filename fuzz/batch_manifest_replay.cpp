// Generated corpus of the --batch manifest fuzz target: a header line followed by every input of
// up to 5 tokens (quotes, commas, line ends, blanks, a field, a target), which is where the CSV
// rules meet in every order.
#include "replay.h"

void replay_generated(const replay_sink_ft& run) {
    replay_token_sequences({"\"", ",", "\n", "\r\n", " ", "a", "1,2,3,4", ";"}, 5, "",
                           [&](const std::string& rows) { run("input,output,targets\n" + rows); });
}

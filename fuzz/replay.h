// The replay side of a fuzz target: a plain program (see replay_main.cpp) that hands a corpus to the
// target's LLVMFuzzerTestOneInput, so that the corpus runs under CTest with any compiler.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

// Hands one input to the fuzz target.
using replay_sink_ft = std::function<void(const std::string& input)>;

// Defined by each target's replay source: feeds its generated corpus to `run`, on the main thread,
// after the seed files and input files named on the command line.
void replay_generated(const replay_sink_ft& run);

// Feeds `run` every sequence of up to `maxTokens` tokens (the empty one first), the tokens of a
// sequence joined by `separator`: inputs where a reader's rules meet in every order.
void replay_token_sequences(const std::vector<std::string>& tokens, size_t maxTokens, const std::string& separator,
                            const replay_sink_ft& run);

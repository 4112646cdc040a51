// The replay side of a fuzz target: a plain program (see replay_main.cpp) that hands a corpus to the
// target's LLVMFuzzerTestOneInput, so that the corpus runs under CTest with any compiler.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

// Hands one input to the fuzz target.
using replay_sink_ft = std::function<void(const std::string& input)>;

// Defined by each target's replay source: feeds its generated corpus to `run`, on the main thread,
// after the seed files and input files named on the command line.
void replay_generated(const replay_sink_ft& run);

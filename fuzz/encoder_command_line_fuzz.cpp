// Fuzz target of the encoder's rewriting of a host's ffmpeg command line: any line must be refused
// or rewritten without fault, and a rewritten line must keep every argument of the host's except
// the pixel format and the input, end with the output path as one argument and say nothing else.
#include "encoder_command_line.h"

#include <qx/support/command_line.h>

#include "fuzz_support.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::string text = bytes.c_str();
    const std::wstring line(text.begin(), text.end());
    const std::wstring input = L"unix:/run/qx/pipe";
    const std::wstring output = L"/out \"dir\"/a b.mp4";
    encoder_command_st out;
    const bool accepted = encoder_rewriteCommandLine(line.c_str(), input, output, out);
    fuzz_check(accepted == out.problem.empty());
    if (!accepted) {
        fuzz_check(out.arguments.empty());
        return 0;
    }
    std::vector<std::wstring> host = wsh_commandLineToArgv((L"p " + line).c_str());
    host.erase(host.begin());
    fuzz_check(out.arguments.size() == host.size() + 1);
    fuzz_check(out.arguments.back() == output);
    fuzz_check(out.inputIndex < host.size() && out.arguments[out.inputIndex] == input);
    int changed = 0;
    for (std::size_t i = 0; i < host.size(); ++i) {
        if (out.arguments[i] == host[i]) continue;
        ++changed;
        fuzz_check(i == out.inputIndex || out.arguments[i] == L"yuyv422");
    }
    fuzz_check(changed <= 2);
    return 0;
}

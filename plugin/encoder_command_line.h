// The child encoder's argument vector, made from a host's `ffmpeg` command line: the host line is
// split once (Windows quoting rules), the raw input's pixel format becomes "yuyv422", the input
// is replaced by the encoder's pipe and the output path is added as an argument of its own, so
// that no quote or blank in a path can add arguments.
#pragma once

#include <string>
#include <vector>

// What the host line says and the child gets. No state; any thread.
struct encoder_command_st {
    int width = 0;                 // of "-s WxH"
    int height = 0;
    int sourcePixelFormat = 0;     // QX_PXF_24bppRGB for "bgr24", QX_PXF_32bppARGB for "bgra"
    bool hasSourceRate = false;    // a "-r" in front of the input
    float sourceRate = 0.0f;
    bool hasFileRate = false;      // the first "-r" behind the input
    float fileRate = 0.0f;
    std::vector<std::wstring> arguments;  // the child's arguments, program name not included
    std::size_t inputIndex = 0;    // where the input stands in `arguments`
    std::wstring problem;          // why the line was refused (empty when accepted)
};

// Rewrites `hostLine` for a child that reads from `input` and writes `outputPath`. True when the
// line holds "-s" with a size "WxH", "-pix_fmt" with "bgr24" or "bgra", and behind that "-i" with
// an input name; false with `problem` set otherwise.
bool encoder_rewriteCommandLine(const wchar_t* hostLine, const std::wstring& input, const std::wstring& outputPath,
                                encoder_command_st& out);

// The arguments as one line for the log: a blank in front (for the program name), arguments
// holding blanks or quotes, and the last one (the output path), in double quotes.
std::wstring encoder_displayLine(const std::vector<std::wstring>& arguments);

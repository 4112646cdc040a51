/*
 * Turns a host's command line into the argument vector for the child encoder, and formats such a
 * vector as one line of text. The rewrite splits the line once and then works on whole arguments
 * by index, so replaced values are never parsed again. Size, pixel format, input and rates are
 * read in that order, and the first missing or unsupported required item ends the work with a
 * reason and no arguments. The rates are optional.
 */
#include "encoder_command_line.h"

#include <qx/image/bitmap.h>
#include <qx/support/command_line.h>

#include <charconv>
#include <cwchar>
#include <string>

namespace {

// Index of the first argument equal to `name` at or after `from`, or -1.
int find_argument(const std::vector<std::wstring>& args, const wchar_t* name, std::size_t from = 0) {
    // `from` may equal args.size(), as it does when the pixel format is the last argument; the
    // loop then finds nothing.
    for (std::size_t i = from; i < args.size(); ++i)
        if (args[i] == name) return static_cast<int>(i);
    return -1;
}

// A rate as the C library reads a number's leading part ("30000/1001" reads as 30000, no number as
// 0), whatever the process's numeric locale.
float leading_number(const std::wstring& text) {
    // std::from_chars ignores the locale but takes neither leading blanks nor a plus sign, so both
    // are skipped by hand: " +29.97" reads as 29.97. Without a number `value` stays 0.
    std::string ascii;
    for (wchar_t c : text) {
        if (c > 0x7F) break;
        ascii += static_cast<char>(c);
    }
    const char* begin = ascii.c_str();
    while (*begin == ' ' || *begin == '\t') ++begin;
    if (*begin == '+') ++begin;
    double value = 0.0;
    std::from_chars(begin, ascii.c_str() + ascii.size(), value);
    return static_cast<float>(value);
}

// Returns false so that a caller can refuse in one statement. Fields read before the refusal, such
// as the width, keep their values.
bool refuse(encoder_command_st& out, const wchar_t* problem) {
    out.problem = problem;
    out.arguments.clear();
    return false;
}

}  // namespace

bool encoder_rewriteCommandLine(const wchar_t* hostLine, const std::wstring& input, const std::wstring& outputPath,
                                encoder_command_st& out) {
    out = encoder_command_st{};
    // The host's line has no program name: a blank in front makes its first word an argument.
    std::vector<std::wstring> args = wsh_commandLineToArgv((L" " + std::wstring(hostLine ? hostLine : L"")).c_str());
    if (!args.empty()) args.erase(args.begin());

    const int size = find_argument(args, L"-s");
    if (size < 0 || size + 1 >= static_cast<int>(args.size())) return refuse(out, L"-s missing");
    const std::wstring& dimensions = args[size + 1];
    const std::size_t x = dimensions.find(L'x');
    if (x == std::wstring::npos) return refuse(out, L"-s has no WxH size");
    // For "1920x1080" the first call stops at the x and gives 1920, the second starts behind it
    // and gives 1080. Text without digits gives 0; the range is left to the caller, and
    // EncoderFFmpeg::start checks it.
    out.width = static_cast<int>(std::wcstol(dimensions.c_str(), nullptr, 10));
    out.height = static_cast<int>(std::wcstol(dimensions.c_str() + x + 1, nullptr, 10));

    const int pixFmt = find_argument(args, L"-pix_fmt");
    if (pixFmt < 0 || pixFmt + 1 >= static_cast<int>(args.size())) return refuse(out, L"-pix_fmt missing");
    std::wstring& format = args[pixFmt + 1];
    if (format == L"bgr24") out.sourcePixelFormat = QX_PXF_24bppRGB;
    else if (format == L"bgra") out.sourcePixelFormat = QX_PXF_32bppARGB;
    else return refuse(out, L"-pix_fmt not supported");
    // `format` refers into `args`, so this changes what the child is told. It must follow the
    // comparisons above, which record the format the host's frames really have.
    format = L"yuyv422";

    const int inputFlag = find_argument(args, L"-i", pixFmt + 2);
    if (inputFlag < 0 || inputFlag + 1 >= static_cast<int>(args.size())) return refuse(out, L"-i missing");
    const int inputName = inputFlag + 1;
    args[inputName] = input;
    // EncoderFFmpeg::start passes an empty input and fills this slot once its pipe exists, so
    // nothing may be inserted or removed in front of it afterwards.
    out.inputIndex = static_cast<std::size_t>(inputName);

    const int sourceRate = find_argument(args, L"-r");
    // The search covers the whole line, so a "-r" behind the input is found too and has to be
    // ruled out here.
    if (sourceRate >= 0 && sourceRate < inputFlag && sourceRate + 1 < static_cast<int>(args.size())) {
        out.hasSourceRate = true;
        out.sourceRate = leading_number(args[sourceRate + 1]);
    }
    const int fileRate = find_argument(args, L"-r", inputName + 1);
    if (fileRate >= 0 && fileRate + 1 < static_cast<int>(args.size())) {
        out.hasFileRate = true;
        out.fileRate = leading_number(args[fileRate + 1]);
    }

    // Appending leaves inputIndex valid but may move the strings, so `dimensions` and `format`
    // must not be used from here on.
    args.push_back(outputPath);
    out.arguments = std::move(args);
    return true;
}

std::wstring encoder_displayLine(const std::vector<std::wstring>& arguments) {
    std::wstring line;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::wstring& a = arguments[i];
        line += L' ';
        // An empty argument is quoted as well, or it would vanish between two blanks.
        if (i + 1 < arguments.size() && !a.empty() && a.find_first_of(L" \t\"") == std::wstring::npos) {
            line += a;
            continue;
        }
        line += L'"';
        for (wchar_t c : a) {
            if (c == L'"') line += L'\\';
            line += c;
        }
        line += L'"';
    }
    return line;
}

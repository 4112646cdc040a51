/*
 * Turns the text of a style or a colour into its value. Both parsers write through the pointer
 * only when they return true, so a refused text leaves the caller's value as it was.
 */
#include "cover_style.h"

#include <algorithm>
#include <cctype>

namespace qx_redact {

bool parse_cover_style(const std::string& text, CoverStyle* style) {
    if (text == "mosaic") *style = CoverStyle::mosaic;
    else if (text == "blur") *style = CoverStyle::blur;
    else if (text == "box") *style = CoverStyle::box;
    else return false;
    return true;
}

bool parse_box_color(const std::string& text, BoxColor* color) {
    std::string t = text;
    std::transform(t.begin(), t.end(), t.begin(), [](unsigned char c) { return std::tolower(c); });
    if (t == "black") return *color = {0, 0, 0}, true;
    if (t == "white") return *color = {255, 255, 255}, true;
    if (t == "gray" || t == "grey") return *color = {128, 128, 128}, true;
    if (!t.empty() && t[0] == '#') t.erase(0, 1);
    // Checked before std::stoul, which by itself would accept a sign or a 0x prefix and throw on
    // text without digits.
    if (t.size() != 6 || !std::all_of(t.begin(), t.end(), [](unsigned char c) { return std::isxdigit(c); }))
        return false;
    // For "#FF8000" v is 0xFF8000: the casts keep the low byte of each shift, giving 255, 128 and
    // 0.
    const unsigned long v = std::stoul(t, nullptr, 16);
    *color = {static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
    return true;
}

}  // namespace qx_redact

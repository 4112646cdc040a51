// How a target is covered: the mosaic, a strong blur, or a solid box of one colour.
#pragma once

#include <cstdint>
#include <string>

namespace qx_redact {

enum class CoverStyle { mosaic, blur, box };

struct BoxColor {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
};

// "mosaic", "blur" or "box"; false for anything else.
bool parse_cover_style(const std::string& text, CoverStyle* style);

// "#RRGGBB", "RRGGBB" (hexadecimal) or black, white, gray / grey; false for anything else.
bool parse_box_color(const std::string& text, BoxColor* color);

}  // namespace qx_redact

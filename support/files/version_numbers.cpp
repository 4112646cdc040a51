// Reading version texts into numbers.
#include "version_numbers.h"



namespace qx::support {

namespace {

constexpr uint32_t kMaxPiece = 0xFFFF;

// Reads one piece starting at text; returns where the piece ends (its '.' or the end).
const wchar_t* read_piece(const wchar_t* text, bool last, uint16_t& number) {
    while (*text == L' ' || *text == L'\t') ++text;
    uint32_t value = 0;
    bool tooLarge = false;
    for (; *text >= L'0' && *text <= L'9'; ++text) {
        value = value * 10 + static_cast<uint32_t>(*text - L'0');
        if (value > kMaxPiece) {
            tooLarge = true;
            value = kMaxPiece + 1;  // stays above the limit without overflowing
        }
    }
    number = tooLarge ? 0 : static_cast<uint16_t>(value);
    if (last) return text;
    while (*text && *text != L'.') ++text;
    return text;
}

}  // namespace

void parse_version_text(const wchar_t* text, uint16_t numbers[4]) {
    for (int i = 0; i < 4; ++i) {
        numbers[i] = 0;
        if (!text || !*text) continue;
        text = read_piece(text, i == 3, numbers[i]);
        if (*text == L'.') ++text;
        else text = nullptr;
    }
}

}  // namespace qx::support

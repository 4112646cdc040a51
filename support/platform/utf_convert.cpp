/*
 * Converts between UTF-8 and wide text one character at a time; decode_one and encode_one hold the
 * validity rules for the two directions. The buffer converters walk the input until it ends or the
 * output is full, then terminate what they wrote. to_utf8 and to_wide measure the text first, pass
 * a buffer large enough that nothing is cut, and shrink the string to the count returned.
 */
#include "utf_convert.h"

#include <cstdint>

namespace qx::support {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool is_scalar(char32_t c) { return c < 0xD800 || (c > 0xDFFF && c <= 0x10FFFF); }

bool is_continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// Decodes one character at in[0..left); sets used to the bytes taken (at least one). A bad
// sequence yields U+FFFD and takes only the bytes that could have started a valid one.
char32_t decode_one(const unsigned char* in, std::size_t left, std::size_t& used) {
    const unsigned char lead = in[0];
    used = 1;
    if (lead < 0x80) return lead;
    std::size_t length;
    char32_t value;
    char32_t minimum;
    // C0 and C1 could begin only overlong forms, and F5 upward only values above U+10FFFF, so they
    // are refused as leads, as are stray continuation bytes.
    if (lead >= 0xC2 && lead <= 0xDF) { length = 2; value = lead & 0x1F; minimum = 0x80; }
    else if (lead >= 0xE0 && lead <= 0xEF) { length = 3; value = lead & 0x0F; minimum = 0x800; }
    else if (lead >= 0xF0 && lead <= 0xF4) { length = 4; value = lead & 0x07; minimum = 0x10000; }
    else return kReplacement;
    for (std::size_t i = 1; i < length; ++i) {
        if (i >= left || !is_continuation(in[i])) return kReplacement;
        // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC, the euro
        // sign.
        value = (value << 6) | (in[i] & 0x3F);
        // Reject overlong forms, surrogates and values above U+10FFFF as soon as they show.
        if (i == 1) {
            if (length == 3 && lead == 0xE0 && in[1] < 0xA0) return kReplacement;
            if (length == 3 && lead == 0xED && in[1] > 0x9F) return kReplacement;
            if (length == 4 && lead == 0xF0 && in[1] < 0x90) return kReplacement;
            if (length == 4 && lead == 0xF4 && in[1] > 0x8F) return kReplacement;
        }
        // Advances only past accepted bytes. E2 82 41 gives one U+FFFD for two bytes and then "A";
        // ED A0 80 fails at its second byte, so each of the three bytes gives its own U+FFFD.
        used = i + 1;
    }
    return value >= minimum && is_scalar(value) ? value : kReplacement;
}

std::size_t encode_one(char32_t c, char* out) {
    if (!is_scalar(c)) c = kReplacement;
    if (c < 0x80) { out[0] = static_cast<char>(c); return 1; }
    if (c < 0x800) {
        // The lead byte carries the top bits and each later byte six more: U+00E9 becomes C3 A9.
        out[0] = static_cast<char>(0xC0 | (c >> 6));
        out[1] = static_cast<char>(0x80 | (c & 0x3F));
        return 2;
    }
    if (c < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (c >> 12));
        out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (c & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | (c >> 18));
    out[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (c & 0x3F));
    return 4;
}

}  // namespace

std::size_t utf8_to_wide(wchar_t* out, std::size_t capacity, const char* in, std::size_t inputLength) {
    if (capacity == 0) return 0;
    std::size_t written = 0;
    if (in) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(in);
        std::size_t left = 0;
        while (left < inputLength && bytes[left] != 0) ++left;
        std::size_t pos = 0;
        while (pos < left && written + 1 < capacity) {
            std::size_t used;
            out[written++] = static_cast<wchar_t>(decode_one(bytes + pos, left - pos, used));
            pos += used;
        }
    }
    out[written] = 0;
    return written;
}

std::size_t wide_to_utf8(char* out, std::size_t capacity, const wchar_t* in, std::size_t inputLength) {
    if (capacity == 0) return 0;
    std::size_t written = 0;
    if (in) {
        char unit[4];
        for (std::size_t i = 0; i < inputLength && in[i] != 0; ++i) {
            // Going through an unsigned 32-bit value turns a negative wchar_t into a huge number,
            // which encode_one replaces.
            const std::size_t n = encode_one(static_cast<char32_t>(static_cast<std::uint32_t>(in[i])), unit);
            // Stops instead of skipping to a shorter character, so the output is always a prefix
            // of the full conversion. The extra 1 is the terminator's place.
            if (written + n + 1 > capacity) break;
            for (std::size_t k = 0; k < n; ++k) out[written++] = unit[k];
        }
    }
    out[written] = 0;
    return written;
}

}  // namespace qx::support

namespace qx::support {

std::string to_utf8(const wchar_t* text) {
    if (!text) return {};
    std::size_t n = 0;
    while (text[n]) ++n;
    // A character takes at most four bytes; the last byte is for the terminator, which the resize
    // then drops.
    std::string out(n * 4 + 1, '\0');
    out.resize(wide_to_utf8(out.data(), out.size(), text, n));
    return out;
}

std::wstring to_wide(const char* text) {
    if (!text) return {};
    std::size_t n = 0;
    while (text[n]) ++n;
    // Each wide character uses up at least one input byte, so n units and a terminator are enough.
    std::wstring out(n + 1, L'\0');
    out.resize(utf8_to_wide(out.data(), out.size(), text, n));
    return out;
}

}  // namespace qx::support

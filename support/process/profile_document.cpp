/*
 * Keeps an INI text as a list of lines, each with its raw form beside the parsed kind, name and
 * value, so that comments and unknown lines survive an edit elsewhere. The constructor splits and
 * parses the text; lookups and edits find a section header, then search the lines up to the next
 * header; text() joins the raw forms again. Names compare without regard to ASCII case, and the
 * first match counts for sections and keys alike.
 */
#include "profile_document.h"

namespace qx::support {
namespace {

std::string_view trim(std::string_view s) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

// Folds only A to Z, independent of the locale; other bytes, such as those of UTF-8 letters, must
// be equal.
bool same_name(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

}  // namespace

// The raw line is kept beside the parsed parts: `Name = "a b"` gives the name `Name` and the value
// `a b`, while text() still writes the line as it stood.
profile_document_ct::line_st profile_document_ct::parse_line(std::string_view raw) {
    line_st line{std::string(raw), kind_et::other, {}, {}};
    const std::string_view text = trim(raw);
    if (text.empty() || text.front() == ';') return line;
    if (text.front() == '[') {
        const std::size_t close = text.find(']');
        line.kind = kind_et::section;
        // The name starts at index 1, so its length is close - 1: in "[net] x" the bracket is at 4
        // and the name has 3 characters. Without a closing bracket the name runs to the end of the
        // line.
        line.name = trim(text.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
        return line;
    }
    // The first "=" divides the line, so "a=b=c" has the value "b=c". A line without one stays
    // `other`, and lookups pass over it.
    const std::size_t equals = text.find('=');
    if (equals == std::string_view::npos) return line;
    line.kind = kind_et::entry;
    line.name = trim(text.substr(0, equals));
    std::string_view value = trim(text.substr(equals + 1));
    // The size check keeps a lone quote from serving as both ends. One pair is removed, and blanks
    // inside it stay.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    line.value = value;
    return line;
}

profile_document_ct::profile_document_ct(std::string_view text) {
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    if (text.substr(0, 3) == kByteOrderMark) {
        m_byteOrderMark = true;
        text.remove_prefix(3);
    }
    // One CRLF anywhere decides for the whole text, so mixed line ends come back uniform from
    // text().
    if (text.find("\r\n") != std::string_view::npos) m_lineEnd = "\r\n";
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view raw = text.substr(0, end);
        while (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);  // also stray ones
        m_lines.push_back(parse_line(raw));
        // A text that ends in a newline leaves the loop through its condition instead, so no extra
        // empty line is added.
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
}

std::size_t profile_document_ct::find_section(std::string_view section) const {
    for (std::size_t i = 0; i < m_lines.size(); ++i)
        if (m_lines[i].kind == kind_et::section && same_name(m_lines[i].name, trim(section))) return i;
    return m_lines.size();
}

std::size_t profile_document_ct::section_end(std::size_t header) const {
    std::size_t i = header + 1;
    while (i < m_lines.size() && m_lines[i].kind != kind_et::section) ++i;
    return i;
}

std::optional<std::string> profile_document_ct::get(std::string_view section, std::string_view key) const {
    const std::size_t header = find_section(section);
    if (header == m_lines.size()) return std::nullopt;
    const std::size_t end = section_end(header);
    for (std::size_t i = header + 1; i < end; ++i)
        if (m_lines[i].kind == kind_et::entry && same_name(m_lines[i].name, trim(key))) return m_lines[i].value;
    return std::nullopt;
}

void profile_document_ct::set(std::string_view section, std::string_view key, const std::string* value) {
    std::size_t header = find_section(section);
    if (header == m_lines.size()) {
        if (!value) return;
        std::string header_line(1, '[');  // appended piece by piece: g++ 12 -O3 warns falsely on "[" + s
        header_line.append(trim(section)).push_back(']');
        // The new header lands at the old m_lines.size(), which is the index `header` already
        // holds.
        m_lines.push_back(parse_line(header_line));
    }
    const std::size_t end = section_end(header);
    std::string newLine;
    if (value) newLine.append(trim(key)).append(1, '=').append(*value);
    for (std::size_t i = header + 1; i < end; ++i) {
        if (m_lines[i].kind != kind_et::entry || !same_name(m_lines[i].name, trim(key))) continue;
        // Parsed again rather than patched, so that raw form, name and value agree, and get() sees
        // the same value as after a reload.
        if (value) m_lines[i] = parse_line(newLine);
        else m_lines.erase(m_lines.begin() + static_cast<std::ptrdiff_t>(i));
        // Must stop here: after an erase, `i` and `end` no longer fit the list.
        return;
    }
    if (!value) return;
    // A new key goes behind the section's last non-blank line.
    std::size_t at = end;
    while (at > header + 1 && trim(m_lines[at - 1].raw).empty()) --at;
    // For "[a]", "x=1", "", "[b]" the section ends at 3 and `at` moves back to 2, so the blank
    // line still separates the sections.
    m_lines.insert(m_lines.begin() + static_cast<std::ptrdiff_t>(at), parse_line(newLine));
}

void profile_document_ct::remove_section(std::string_view section) {
    const std::size_t header = find_section(section);
    if (header == m_lines.size()) return;
    m_lines.erase(m_lines.begin() + static_cast<std::ptrdiff_t>(header),
                  m_lines.begin() + static_cast<std::ptrdiff_t>(section_end(header)));
}

std::string profile_document_ct::text() const {
    std::string out = m_byteOrderMark ? "\xEF\xBB\xBF" : "";
    for (const auto& line : m_lines) out += line.raw + m_lineEnd;
    return out;
}

}  // namespace qx::support

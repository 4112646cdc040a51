// The text of a settings file in the INI form: lookup and edits with the private-profile rules
// (see qx/support/profile.h). No file access here, so readers of outside input can be fuzzed alone.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qx::support {

// Used by one thread at a time; holds no lock.
class profile_document_ct {
public:
    explicit profile_document_ct(std::string_view text);

    // The value of key in the first section of that name, or nothing when either is missing.
    std::optional<std::string> get(std::string_view section, std::string_view key) const;

    // Sets the key (adding the section at the end when missing), or removes it for a null value.
    void set(std::string_view section, std::string_view key, const std::string* value);

    // Removes every line of the first section of that name, its header included.
    void remove_section(std::string_view section);

    // The whole text, every line ended with the file's own line end ("\n" for a new file).
    std::string text() const;

private:
    enum class kind_et { other, section, entry };
    struct line_st {
        std::string raw;    // the line as read or written, without its line end
        kind_et kind;
        std::string name;   // section or key name, blanks trimmed
        std::string value;  // entry value, blanks and matching quotes removed
    };
    static line_st parse_line(std::string_view raw);
    // Index of the first section header named `section`, or m_lines.size().
    std::size_t find_section(std::string_view section) const;
    // One past the last line of the section starting at header.
    std::size_t section_end(std::size_t header) const;

    std::vector<line_st> m_lines;
    std::string m_lineEnd = "\n";
    bool m_byteOrderMark = false;  // written back as it was read
};

}  // namespace qx::support

// The version-resource format (VS_VERSIONINFO): a tree of nodes, each a length, a value length,
// a type (1 text, 0 binary), a UTF-16 key and a value, with its children after it, every part
// aligned to 4 bytes from the start of the resource. The root ("VS_VERSION_INFO") holds the fixed
// file info; "StringFileInfo" holds one table per language and code page ("040904B0") of named
// texts; "VarFileInfo\Translation" lists the (language, code page) pairs as 16-bit words.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qx::support {

// The numbers of the fixed file info (VS_FIXEDFILEINFO), without its signature and struct version.
struct version_fixed_st {
    uint32_t fileVersionMS = 0, fileVersionLS = 0;
    uint32_t productVersionMS = 0, productVersionLS = 0;
    uint32_t fileFlagsMask = 0, fileFlags = 0, fileOS = 0, fileType = 0, fileSubtype = 0;
};

struct version_translation_st {
    uint16_t language;
    uint16_t codePage;
};

// A parsed resource; immutable, so any thread may query it.
class version_resource_ct {
public:
    // Parses the bytes (at most 64 KiB are looked at: a node's length is 16 bits). Empty when they
    // are not a well-formed resource: a length past its parent, a key without its end, a binary
    // value past its node, or fixed info with a wrong signature. Nodes at the value level (String,
    // Var) are leaves, so nesting never goes deeper than the format has.
    static std::optional<version_resource_ct> parse(std::span<const uint8_t> bytes);

    // The text value at a path of keys separated by '\' ("\StringFileInfo\040904B0\ProductName"),
    // keys compared without regard to ASCII case, up to its terminator. Empty when there is no such
    // node, it is not a text, or its value has length 0 (no value available; a text of only its
    // terminator is an empty value, found).
    std::optional<std::wstring> text(std::wstring_view path) const;

    // The translation table; empty when it is missing or holds no whole entry.
    std::optional<std::vector<version_translation_st>> translations() const;

    // The fixed file info; empty when the root has none.
    const std::optional<version_fixed_st>& fixed() const { return m_fixed; }

private:
    struct node_st {
        std::wstring key;
        uint16_t type = 0;
        std::vector<uint8_t> value;
        std::vector<node_st> children;
    };
    const node_st* find(std::wstring_view path) const;
    friend struct version_node_parser;

    node_st m_root;
    std::optional<version_fixed_st> m_fixed;
};

}  // namespace qx::support

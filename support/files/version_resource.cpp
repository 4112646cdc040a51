// Reading the version-resource tree. Every length is checked against the node that holds it
// before anything is read, so a hostile resource can only be refused.
#include "version_resource.h"

#include <cstring>

namespace qx::support {

namespace {

constexpr std::size_t kMaxResourceBytes = 0xFFFF;  // the root's 16-bit length bounds the whole tree
constexpr int kLeafDepth = 3;  // root, StringFileInfo or VarFileInfo, table or Var, value: values have no children
constexpr std::size_t kNodeHeaderBytes = 6;        // length, value length, type
constexpr uint32_t kFixedSignature = 0xFEEF04BD;
constexpr std::size_t kFixedBytes = 52;
constexpr uint16_t kTypeText = 1;

std::size_t align4(std::size_t offset) { return (offset + 3) & ~std::size_t{3}; }

uint16_t u16_at(std::span<const uint8_t> bytes, std::size_t offset) {
    return static_cast<uint16_t>(bytes[offset] | bytes[offset + 1] << 8);
}

uint32_t u32_at(std::span<const uint8_t> bytes, std::size_t offset) {
    return u16_at(bytes, offset) | static_cast<uint32_t>(u16_at(bytes, offset + 2)) << 16;
}

// UTF-16 code units to wchar_t (UTF-32): pairs combined, a lone surrogate becomes U+FFFD.
std::wstring from_utf16(std::span<const uint8_t> bytes, std::size_t begin, std::size_t units) {
    std::wstring out;
    out.reserve(units);
    for (std::size_t i = 0; i < units; ++i) {
        const uint32_t unit = u16_at(bytes, begin + 2 * i);
        if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < units) {
            const uint32_t low = u16_at(bytes, begin + 2 * (i + 1));
            if (low >= 0xDC00 && low < 0xE000) {
                out += static_cast<wchar_t>(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                ++i;
                continue;
            }
        }
        out += static_cast<wchar_t>(unit >= 0xD800 && unit < 0xE000 ? 0xFFFD : unit);
    }
    return out;
}

bool same_key(std::wstring_view a, std::wstring_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto fold = [](wchar_t c) { return c >= L'a' && c <= L'z' ? c - L'a' + L'A' : c; };
        if (fold(a[i]) != fold(b[i])) return false;
    }
    return true;
}

}  // namespace

// Walks one node and its children inside [begin, limit) of the resource.
struct version_node_parser {
    using node_st = version_resource_ct::node_st;
    std::span<const uint8_t> bytes;

    bool parse(std::size_t begin, std::size_t limit, int depth, node_st& node) const {
        if (limit - begin < kNodeHeaderBytes) return false;
        const std::size_t length = u16_at(bytes, begin);
        if (length < kNodeHeaderBytes || length > limit - begin) return false;
        const std::size_t end = begin + length;
        const std::size_t valueLength = u16_at(bytes, begin + 2);
        node.type = u16_at(bytes, begin + 4);

        std::size_t keyEnd = begin + kNodeHeaderBytes;
        while (keyEnd + 2 <= end && u16_at(bytes, keyEnd) != 0) keyEnd += 2;
        if (keyEnd + 2 > end) return false;
        const std::size_t keyBegin = begin + kNodeHeaderBytes;
        node.key = from_utf16(bytes, keyBegin, (keyEnd - keyBegin) / 2);

        const std::size_t valueBegin = std::min(align4(keyEnd + 2), end);
        std::size_t valueBytes = node.type == kTypeText ? 2 * valueLength : valueLength;
        if (valueBytes > end - valueBegin) {
            // Writers differ on whether a text's length counts bytes or characters; what lies
            // inside the node is all there is.
            if (node.type != kTypeText) return false;
            valueBytes = end - valueBegin;
        }
        node.value.assign(bytes.begin() + static_cast<std::ptrdiff_t>(valueBegin),
                          bytes.begin() + static_cast<std::ptrdiff_t>(valueBegin + valueBytes));

        if (depth == kLeafDepth) return true;
        for (std::size_t child = align4(valueBegin + valueBytes); child + kNodeHeaderBytes <= end;) {
            if (u16_at(bytes, child) == 0) break;  // padding after the last child
            node_st& next = node.children.emplace_back();
            if (!parse(child, end, depth + 1, next)) return false;
            child = align4(child + u16_at(bytes, child));
        }
        return true;
    }
};

std::optional<version_resource_ct> version_resource_ct::parse(std::span<const uint8_t> bytes) {
    if (bytes.size() > kMaxResourceBytes) bytes = bytes.first(kMaxResourceBytes);
    version_resource_ct resource;
    if (!version_node_parser{bytes}.parse(0, bytes.size(), 0, resource.m_root)) return std::nullopt;
    if (!same_key(resource.m_root.key, L"VS_VERSION_INFO")) return std::nullopt;
    const std::vector<uint8_t>& value = resource.m_root.value;
    if (!value.empty()) {
        if (value.size() < kFixedBytes || u32_at(value, 0) != kFixedSignature) return std::nullopt;
        version_fixed_st fixed;
        uint32_t* const fields[] = {&fixed.fileVersionMS, &fixed.fileVersionLS, &fixed.productVersionMS,
                                    &fixed.productVersionLS, &fixed.fileFlagsMask, &fixed.fileFlags,
                                    &fixed.fileOS, &fixed.fileType, &fixed.fileSubtype};
        for (std::size_t i = 0; i < std::size(fields); ++i) *fields[i] = u32_at(value, 8 + 4 * i);
        resource.m_fixed = fixed;
    }
    return resource;
}

const version_resource_ct::node_st* version_resource_ct::find(std::wstring_view path) const {
    const node_st* node = &m_root;
    while (!path.empty()) {
        const std::size_t skip = path.find_first_not_of(L'\\');
        if (skip == std::wstring_view::npos) break;
        path.remove_prefix(skip);
        const std::wstring_view key = path.substr(0, path.find(L'\\'));
        path.remove_prefix(key.size());
        const node_st* next = nullptr;
        for (const node_st& child : node->children)
            if (same_key(child.key, key)) {
                next = &child;
                break;
            }
        if (!next) return nullptr;
        node = next;
    }
    return node;
}

std::optional<std::wstring> version_resource_ct::text(std::wstring_view path) const {
    const node_st* node = find(path);
    // A text of no length at all (not even its terminator) means no value is available.
    if (!node || node == &m_root || node->type != kTypeText || node->value.empty()) return std::nullopt;
    std::wstring value = from_utf16(node->value, 0, node->value.size() / 2);
    value.resize(std::wcslen(value.c_str()));  // the stored terminator, and anything a writer left after it
    return value;
}

std::optional<std::vector<version_translation_st>> version_resource_ct::translations() const {
    const node_st* node = find(L"\\VarFileInfo\\Translation");
    if (!node || node->value.size() < 4) return std::nullopt;
    std::vector<version_translation_st> table;
    for (std::size_t at = 0; at + 4 <= node->value.size(); at += 4)
        table.push_back({u16_at(node->value, at), u16_at(node->value, at + 2)});
    return table;
}

}  // namespace qx::support

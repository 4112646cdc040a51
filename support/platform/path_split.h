// Splitting a path into folder, base name and extension and composing it again, with the rules
// of the path functions: '/' is the only separator, the extension starts at the last '.' of the
// last component, and there are no drives.
#pragma once

#include <string>
#include <string_view>

namespace qx::support {

template <class Char>
struct path_parts_st {
    std::basic_string_view<Char> folder;  // up to and including the last '/', may be empty
    std::basic_string_view<Char> name;    // last component without its extension
    std::basic_string_view<Char> ext;     // from the last '.' of the last component, may be empty
};

template <class Char>
path_parts_st<Char> split_path(std::basic_string_view<Char> path) {
    const std::size_t slash = path.find_last_of(Char('/'));
    const std::size_t nameStart = slash == std::basic_string_view<Char>::npos ? 0 : slash + 1;
    std::basic_string_view<Char> last = path.substr(nameStart);
    const std::size_t dot = last.find_last_of(Char('.'));
    path_parts_st<Char> parts{path.substr(0, nameStart), last, {}};
    if (dot != std::basic_string_view<Char>::npos) {
        parts.name = last.substr(0, dot);
        parts.ext = last.substr(dot);
    }
    return parts;
}

// folder + name + ext, with the '.' put in front of an extension that has none.
template <class Char>
std::basic_string<Char> compose_path(std::basic_string_view<Char> folder, std::basic_string_view<Char> name,
                                     std::basic_string_view<Char> ext) {
    std::basic_string<Char> out(folder);
    out += name;
    if (!ext.empty() && ext.front() != Char('.')) out += Char('.');
    out += ext;
    return out;
}

}  // namespace qx::support

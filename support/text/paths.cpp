// The wsh_ path functions: composition rules over '/'-separated paths.
#include <qx/support/paths.h>

#include <platform/export_guard.h>
#include "platform/path_split.h"
#include "platform/path_text.h"
#include "platform/file_ops.h"
#include "platform/known_folders.h"

#include <vector>

using namespace qx::support;
using qx::platform::guarded;

namespace {

// Composes, resolves and compares paths as text for C callers, and tests or creates folders on
// disk. Each rule is written once as a template over the character type, and the exported narrow
// and wide functions are thin wrappers around it. A wrapper turns away the null arguments its
// template cannot take; the template splits the input into views, builds a new string, and into()
// copies that string to the static buffer whose address is returned. Those buffers are the only
// state here, so a caller must copy a result before calling the same function again.
template <class Char>
using string_t = std::basic_string<Char>;
template <class Char>
using view_t = std::basic_string_view<Char>;

// One result buffer per function and text kind; a result that does not fit gives "".
template <class Char>
const Char* into(Char (&buffer)[QX_PATH_CHARS], const string_t<Char>& text) {
    // The strict comparison keeps one place for the terminator. The text is a finished string by
    // now, so an argument may point at an earlier result in this same buffer.
    const bool fits = text.size() < QX_PATH_CHARS;
    const std::size_t n = fits ? text.size() : 0;
    text.copy(buffer, n);
    buffer[n] = 0;
    return buffer;
}

// A null name means the executable's own name and a null ext means no extension, while an empty
// name leaves just the folder part; abs_path relies on that last case. The parts are views into
// exe, which must therefore live until the path is composed.
template <class Char>
string_t<Char> module_path(const Char* name, const Char* ext) {
    const string_t<Char> exe = from_os<Char>(executable_path());
    const path_parts_st<Char> parts = split_path(view_t<Char>(exe));
    return compose_path<Char>(parts.folder, name ? view_t<Char>(name) : parts.name,
                              ext ? view_t<Char>(ext) : view_t<Char>());
}

template <class Char>
string_t<Char> file_name(const Char* path, int withExtension) {
    const path_parts_st<Char> parts = split_path(view_t<Char>(path));
    string_t<Char> name(parts.name);
    if (withExtension) name += parts.ext;
    return name;
}

// A null ext drops the extension. It has to become an empty view first, because a string view must
// not be built from a null pointer.
template <class Char>
string_t<Char> change_ext(const Char* path, const Char* ext) {
    const path_parts_st<Char> parts = split_path(view_t<Char>(path));
    return compose_path<Char>(parts.folder, parts.name, ext ? view_t<Char>(ext) : view_t<Char>());
}

// The '/'-separated components, without empty ones and ".".
template <class Char>
std::vector<view_t<Char>> components(view_t<Char> path) {
    std::vector<view_t<Char>> out;
    std::size_t start = 0;
    // The bound includes path.size(), where substr still yields a valid empty part. For "/a/"
    // start takes the values 0, 1 and 3, and only "a" is kept. The parts point into the caller's
    // text, which must outlive them.
    while (start <= path.size()) {
        std::size_t end = path.find(Char('/'), start);
        if (end == view_t<Char>::npos) end = path.size();
        const view_t<Char> part = path.substr(start, end - start);
        if (!part.empty() && !(part.size() == 1 && part[0] == Char('.'))) out.push_back(part);
        start = end + 1;
    }
    return out;
}

// "." and ".." resolved; ".." at the root of an absolute path stays at the root, and leading
// ".." of a relative path are kept. A trailing '/' stays.
template <class Char>
string_t<Char> canonical(view_t<Char> path) {
    const bool absolute = !path.empty() && path[0] == Char('/');
    std::vector<view_t<Char>> kept;
    for (const view_t<Char> part : components(path)) {
        // Resolution is purely textual, so symbolic links are not followed. "a/../../b" pushes
        // "a", pops it, keeps the second ".." because nothing is left to pop, and gives "../b";
        // "/../b" drops the ".." and gives "/b".
        const bool up = part.size() == 2 && part[0] == Char('.') && part[1] == Char('.');
        if (!up) kept.push_back(part);
        else if (!kept.empty() && !(kept.back().size() == 2 && kept.back()[0] == Char('.') && kept.back()[1] == Char('.')))
            kept.pop_back();
        else if (!absolute) kept.push_back(part);
    }
    string_t<Char> out = absolute ? string_t<Char>(1, Char('/')) : string_t<Char>();
    for (std::size_t i = 0; i < kept.size(); ++i) {
        if (i) out += Char('/');
        out += kept[i];
    }
    // Only a relative path can end up empty here, such as "a/..".
    if (out.empty()) out = string_t<Char>(1, Char('.'));
    // Testing kept first avoids "//" for the root and "./" for ".", and also ensures that path is
    // not empty when back() is called.
    if (!kept.empty() && path.back() == Char('/')) out += Char('/');
    return out;
}

// A missing or empty base stands for the executable's folder. With base "/a/b", the path "../c"
// gives "/a/c", and an absolute path ignores the base. A relative base gives a relative result,
// and a null path returns the folder without resolving it.
template <class Char>
string_t<Char> abs_path(const Char* base, const Char* path) {
    const string_t<Char> folder = base && *base ? string_t<Char>(base) : module_path<Char>(literal<Char>("").c_str(), nullptr);
    if (!path) return folder;
    if (path[0] == Char('/')) return canonical(view_t<Char>(path));
    string_t<Char> joined = folder;
    if (!joined.empty() && joined.back() != Char('/') && *path) joined += Char('/');
    joined += path;
    return canonical(view_t<Char>(joined));
}

// Unless both paths are absolute, the target comes back unchanged. A from without a trailing '/'
// names a file, so its last component is dropped: from "/a/b/f" to "/a/c/d" shares "a", climbs
// once out of "b" and gives "../c/d". The caller must rule out a null to.
template <class Char>
string_t<Char> relative_path(const Char* from, const Char* to) {
    if (!from || !*from || from[0] != Char('/') || to[0] != Char('/')) return to;
    view_t<Char> fromFolder(from);
    if (fromFolder.back() != Char('/')) fromFolder = split_path(fromFolder).folder;
    const string_t<Char> a = canonical(fromFolder), b = canonical(view_t<Char>(to));
    // These components are views into a and b, so the two strings must stay named locals.
    const auto fromParts = components(view_t<Char>(a));
    const auto toParts = components(view_t<Char>(b));
    std::size_t common = 0;
    while (common < fromParts.size() && common < toParts.size() && fromParts[common] == toParts[common]) ++common;
    string_t<Char> out;
    // Either this "./" or at least one "../" below is written, so out holds text before the last
    // '/' is removed. From "/a/" to "/a/b" gives "./b", and to "/a" gives ".".
    if (common == fromParts.size()) out = literal<Char>("./");
    for (std::size_t i = common; i < fromParts.size(); ++i) out += literal<Char>("../");
    for (std::size_t i = common; i < toParts.size(); ++i) {
        out += toParts[i];
        out += Char('/');
    }
    out.pop_back();  // the last '/' (there is always one)
    return out.empty() ? string_t<Char>(1, Char('.')) : out;
}

// Returns 0 when the folder exists or was created, -1 for an empty path or a missing folder
// without create, and -2 when a level cannot be made. The folder checked may differ from the one
// passed in.
template <class Char>
int check_folder(const Char* path, int create) {
    if (!path || !*path) return -1;
    const path_parts_st<Char> parts = split_path(view_t<Char>(path));
    string_t<Char> name(parts.name);
    string_t<Char> ext(parts.ext);
    // Just the last component is rewritten; parent folders keep their spaces and dots. A name "my
    // dir" with extension ".x" becomes "my_dir_x".
    for (Char& c : name)
        if (c == Char(' ') || c == Char('.')) c = Char('_');
    if (!ext.empty()) ext[0] = Char('_');
    string_t<Char> folder = string_t<Char>(parts.folder) + name + ext;
    // The loop below creates a folder at each '/', so without this closing one the last level
    // would be skipped.
    if (folder.back() != Char('/')) folder += Char('/');
    const std::string os = to_os(folder);
    if (is_directory(os)) return 0;
    if (!create) return -1;
    // Starting at 1 skips the root's '/', whose prefix would be empty. "/a/b/" tries "/a" and then
    // "/a/b", parents first; levels already made stay if a later one fails.
    for (std::size_t end = 1; end < os.size(); ++end) {
        if (os[end] != '/') continue;
        const std::string prefix = os.substr(0, end);
        if (!is_directory(prefix) && !make_folder(prefix)) return -2;
    }
    return 0;
}

// One buffer per function and character type, shared by all threads without a lock.
char g_moduleA[QX_PATH_CHARS], g_fileNameA[QX_PATH_CHARS], g_changeExtA[QX_PATH_CHARS];
char g_absA[QX_PATH_CHARS], g_relativeA[QX_PATH_CHARS];
wchar_t g_appDataLow[QX_PATH_CHARS], g_moduleW[QX_PATH_CHARS], g_fileNameW[QX_PATH_CHARS];
wchar_t g_changeExtW[QX_PATH_CHARS], g_absW[QX_PATH_CHARS], g_relativeW[QX_PATH_CHARS];

}  // namespace

extern "C" {

QX_VARNEL_API const wchar_t* wsh_GetLocalAppDataLowPath(void) {
    return guarded<const wchar_t*>(nullptr, [] {
        const std::string home = state_home();
        return into(g_appDataLow, home.empty() ? std::wstring() : from_os<wchar_t>(home + "/low"));
    });
}

QX_VARNEL_API const char* wsh_getModulePathA(const char* name, const char* ext) {
    return guarded<const char*>(nullptr, [&] { return into(g_moduleA, module_path(name, ext)); });
}
QX_VARNEL_API const wchar_t* wsh_getModulePathW(const wchar_t* name, const wchar_t* ext) {
    return guarded<const wchar_t*>(nullptr, [&] { return into(g_moduleW, module_path(name, ext)); });
}

// A null path gives null, whereas a result too long for the buffer gives "".
QX_VARNEL_API const char* wsh_getFileNameA(const char* path, int withExtension) {
    return guarded<const char*>(nullptr,
                                [&] { return path ? into(g_fileNameA, file_name(path, withExtension)) : nullptr; });
}
QX_VARNEL_API const wchar_t* wsh_getFileNameW(const wchar_t* path, int withExtension) {
    return guarded<const wchar_t*>(nullptr,
                                   [&] { return path ? into(g_fileNameW, file_name(path, withExtension)) : nullptr; });
}

QX_VARNEL_API const char* wsh_changeFileExtA(const char* path, const char* ext) {
    return guarded<const char*>(nullptr, [&] { return path ? into(g_changeExtA, change_ext(path, ext)) : nullptr; });
}
QX_VARNEL_API const wchar_t* wsh_changeFileExtW(const wchar_t* path, const wchar_t* ext) {
    return guarded<const wchar_t*>(nullptr, [&] { return path ? into(g_changeExtW, change_ext(path, ext)) : nullptr; });
}

QX_VARNEL_API int wsh_isExistingFileA(const char* path) {
    return guarded<int>(0, [&] { return path && is_existing_file(path); });
}
// The null test must come before to_os, which would otherwise receive the null pointer.
QX_VARNEL_API int wsh_isExistingFileW(const wchar_t* path) {
    return guarded<int>(0, [&] { return path && is_existing_file(to_os(path)); });
}
QX_VARNEL_API int wsh_isDirectoryA(const char* path) {
    return guarded<int>(0, [&] { return path && is_directory(path); });
}
QX_VARNEL_API int wsh_isDirectoryW(const wchar_t* path) {
    return guarded<int>(0, [&] { return path && is_directory(to_os(path)); });
}

QX_VARNEL_API const char* wsh_getAbsPathA(const char* base, const char* path) {
    return guarded<const char*>(nullptr, [&] { return into(g_absA, abs_path(base, path)); });
}
QX_VARNEL_API const wchar_t* wsh_getAbsPathW(const wchar_t* base, const wchar_t* path) {
    return guarded<const wchar_t*>(nullptr, [&] { return into(g_absW, abs_path(base, path)); });
}

QX_VARNEL_API const char* wsh_getRelativePathA(const char* from, const char* to) {
    return guarded<const char*>(nullptr, [&] { return to ? into(g_relativeA, relative_path(from, to)) : nullptr; });
}
QX_VARNEL_API const wchar_t* wsh_getRelativePathW(const wchar_t* from, const wchar_t* to) {
    return guarded<const wchar_t*>(nullptr, [&] { return to ? into(g_relativeW, relative_path(from, to)) : nullptr; });
}

QX_VARNEL_API int wsh_checkFolderA(const char* path, int create) {
    return guarded<int>(-2, [&] { return check_folder(path, create); });
}
QX_VARNEL_API int wsh_checkFolderW(const wchar_t* path, int create) {
    return guarded<int>(-2, [&] { return check_folder(path, create); });
}

}

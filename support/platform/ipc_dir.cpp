/*
 * Picks the folder that holds the files and sockets of named objects, and turns an object's name
 * into a path in it. ipc_objectPath() drives the rest: it asks ipc_dir() first, because the length
 * of the folder decides how much room ipc_fileName() gets for a socket, and then joins the two.
 * Nothing is cached, so the environment is read and the folder checked again on each call.
 * Failures come back as errno values, and ipc_objectPath() writes its results only on success.
 */
#include "ipc_dir.h"

#include "known_folders.h"
#include "utf_convert.h"

#include <qx/support/strings.h>
#include <qx/support/trace.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace qx::support {
namespace {

constexpr std::size_t kMaxFileNameChars = 255;       // NAME_MAX of the common file systems
constexpr std::size_t kMinNameChars = 24;            // room for a cut name and its hash
constexpr std::size_t kHashChars = 16;

// 0 when `path` is a folder of ours that nobody else can use (group access when `groupAllowed`).
int check_dir(const std::string& path, bool groupAllowed) {
    struct stat st {};
    // lstat describes a symbolic link itself, so a link to a good folder ends as ENOTDIR.
    if (::lstat(path.c_str(), &st) != 0) return errno;
    if (!S_ISDIR(st.st_mode)) return ENOTDIR;
    if (st.st_uid != ::geteuid()) return EPERM;
    // A folder of mode 0750 leaves 0750 & 0077 = 0050 and is refused with EPERM; with groupAllowed
    // the mask is 0007, nothing is left and it passes.
    const mode_t wider = groupAllowed ? S_IRWXO : (S_IRWXG | S_IRWXO);
    if (st.st_mode & wider) return EPERM;
    return 0;
}

// Creates the folder 0700 when missing, then checks it.
int make_private_dir(const std::string& path) {
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return errno;
    return check_dir(path, false);
}

// ~/.cache/qx/ipc, its parents made as needed (0700 when we make them).
int make_home_dir(std::string& path) {
    const std::string home = user_home();
    if (home.empty()) return ENOENT;
    for (const char* part : {"/.cache", "/.cache/qx"})
        if (::mkdir((home + part).c_str(), 0700) != 0 && errno != EEXIST) return errno;
    path = home + "/.cache/qx/ipc";
    return make_private_dir(path);
}

bool keeps_byte(unsigned char c, bool first) {
    if (c == '.') return !first;
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

std::uint64_t fnv1a(const std::string& text) {
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (unsigned char c : text) {
        h ^= c;
        h *= 0x100000001b3ull;
    }
    return h;
}

}  // namespace

int ipc_dir(ipc_dir_st& out) {
    // A folder set here is the only candidate: when it is refused the call fails, with no step
    // down to the ones below. An empty value counts as unset.
    if (const char* shared = std::getenv("QX_IPC_DIR"); shared && *shared) {
        out.path = shared;
        const int rc = check_dir(out.path, true);
        if (rc != 0) return rc;
        struct stat st {};
        ::stat(out.path.c_str(), &st);
        out.objectModeCap = (st.st_mode & S_IRWXG) ? 0660 : 0600;
        return 0;
    }
    out.objectModeCap = 0600;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime == '/') {
        out.path = std::string(runtime) + "/qx";
        const int rc = make_private_dir(out.path);
        if (rc == 0) return 0;
        QX_DBG::LogNL(QX_LOG_ERROR, scq_swprintf(L"@ ipc dir \"%ls\" is not a private folder of ours (%ls): the "
                                                 L"one in the home is used",
                                                 scq_utf8_to_ws(out.path.c_str()), scq_wstrerror(rc)));
    }
    return make_home_dir(out.path);
}

std::string ipc_fileName(const wchar_t* name, std::size_t maxChars) {
    const std::size_t wideChars = name ? std::wcslen(name) : 0;
    std::vector<char> utf8(wideChars * 4 + 1);
    wide_to_utf8(utf8.data(), utf8.size(), name ? name : L"");
    std::string escaped;
    static const char hex[] = "0123456789ABCDEF";
    for (const char* p = utf8.data(); *p; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        // escaped is empty only at the first byte, so ".a b" becomes "%2Ea%20b". A '%' is escaped
        // as well, which keeps two names from giving one result.
        if (keeps_byte(c, escaped.empty())) {
            escaped += static_cast<char>(c);
        } else {
            escaped += '%';
            escaped += hex[c >> 4];
            escaped += hex[c & 0xF];
        }
    }
    if (escaped.empty()) escaped = "%00";  // the empty name is a name too, never the folder itself
    if (escaped.size() <= maxChars) return escaped;
    char tail[kHashChars + 2];
    std::snprintf(tail, sizeof tail, "~%016llx", static_cast<unsigned long long>(fnv1a(escaped)));
    // The tail is 17 characters, so with maxChars 24 the first 7 escaped characters stay and the
    // result is exactly 24 long.
    return escaped.substr(0, maxChars - (kHashChars + 1)) + tail;
}

int ipc_objectPath(const wchar_t* name, bool forSocket, std::string& path, mode_t* modeCap) {
    ipc_dir_st dir;
    if (const int rc = ipc_dir(dir); rc != 0) return rc;
    std::size_t room = kMaxFileNameChars;
    if (forSocket) {
        const std::size_t socketRoom = sizeof(sockaddr_un::sun_path) - 1;  // the terminator stays
        // With a 108-byte sun_path and a folder of 30 characters, 107 - 30 - 1 leaves 76 for the
        // name. The comparison comes first because the unsigned subtraction would wrap for a long
        // folder.
        room = socketRoom > dir.path.size() + 1 ? socketRoom - dir.path.size() - 1 : 0;
    }
    if (room < kMinNameChars) return ENAMETOOLONG;
    path = dir.path + "/" + ipc_fileName(name, room);
    if (modeCap) *modeCap = dir.objectModeCap;
    return 0;
}

}  // namespace qx::support

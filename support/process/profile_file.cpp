// Settings files on disk: the exported private-profile functions over profile_document_ct.
#include <qx/support/profile.h>

#include <platform/export_guard.h>
#include "profile_document.h"
#include "text/scratch_ring.h"
#include "platform/utf_convert.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

using namespace qx::support;
using qx::platform::guarded;

namespace {

constexpr off_t kMaxProfileBytes = 16 << 20;  // larger files are not settings files

// RAII for a descriptor.
struct fd_st {
    int fd;
    explicit fd_st(int f) : fd(f) {}
    ~fd_st() {
        if (fd >= 0) ::close(fd);
    }
    // A copy would close the same descriptor a second time, perhaps after the number had been
    // given to another file.
    fd_st(const fd_st&) = delete;
    fd_st& operator=(const fd_st&) = delete;
};

// The file's text; nothing (with errno) when it cannot be read or is too large.
std::optional<std::string> read_text(const char* path) {
    fd_st file(::open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY));
    if (file.fd < 0) return std::nullopt;
    struct stat st;
    if (::fstat(file.fd, &st) != 0) return std::nullopt;
    // Directories, devices and pipes are refused with EINVAL, so the loop below reads regular
    // files only.
    if (!S_ISREG(st.st_mode) || st.st_size > kMaxProfileBytes) {
        errno = S_ISREG(st.st_mode) ? EFBIG : EINVAL;
        return std::nullopt;
    }
    std::string text;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(file.fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
        // The size from fstat may be outdated when the file is growing, so the limit is checked
        // again on the bytes really read.
        if (text.size() > static_cast<std::size_t>(kMaxProfileBytes)) {
            errno = EFBIG;
            return std::nullopt;
        }
    }
    return text;
}

// Writes the text beside the file and renames it over it, so readers see the old or the new text.
bool replace_text(const char* path, const std::string& text) {
    std::string temp = std::string(path) + ".XXXXXX";
    fd_st file(::mkostemp(temp.data(), O_CLOEXEC));
    if (file.fd < 0) return false;
    struct stat old;
    // Carries the old file's permissions over; the mask drops the file type bits. A file that did
    // not exist keeps mkostemp's 0600.
    if (::stat(path, &old) == 0) ::fchmod(file.fd, old.st_mode & 07777);
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(file.fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // Saved because unlink may overwrite errno, and the caller should see why the write
            // failed.
            const int error = errno;
            ::unlink(temp.c_str());
            errno = error;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    // The rename runs only after a successful sync. If either fails, the temporary file is removed
    // and the old file keeps its contents.
    if (::fsync(file.fd) != 0 || ::rename(temp.c_str(), path) != 0) {
        const int error = errno;
        ::unlink(temp.c_str());
        errno = error;
        return false;
    }
    return true;
}

bool has_line_end(const char* s) { return s && std::strpbrk(s, "\r\n") != nullptr; }

// Reads and parses the file anew on each call, so changes by other programs are seen. A null
// argument, an unreadable file and a missing key all give nothing, which makes the callers use
// their default.
std::optional<std::string> lookup(const char* section, const char* key, const char* path) {
    if (!section || !key || !path) return std::nullopt;
    const std::optional<std::string> text = read_text(path);
    if (!text) return std::nullopt;
    return profile_document_ct(*text).get(section, key);
}

// Takes an optional sign and the digits after it and ignores the rest: "12px" gives 12. Text
// without leading digits gives 0.
int32_t parse_int(const std::string& value) {
    const char* p = value.c_str();
    bool negative = false;
    if (*p == '-' || *p == '+') negative = *p++ == '-';
    int64_t n = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        n = n * 10 + (*p - '0');
        // The cap is one above INT32_MAX so that "-2147483648" still comes out exactly; the
        // positive side is cut to INT32_MAX below. Capping at each digit keeps n * 10 far inside
        // 64 bits.
        if (n > INT32_MAX + int64_t{1}) n = INT32_MAX + int64_t{1};  // saturate, never overflow
    }
    if (negative) n = -n;
    if (n > INT32_MAX) n = INT32_MAX;
    return static_cast<int32_t>(n);
}

// A null key removes the whole section and a null value removes the key. Refused are characters
// that would change how the line reads back: a key "a=b" would return as key "a", and a line end
// would start another line. Returns 1, or 0 with the cause in errno.
int write_entry(const char* section, const char* key, const char* value, const char* path) {
    const bool badKey = key && (std::strchr(key, '=') || key[0] == '[' || key[0] == ';');
    if (!section || !path || has_line_end(section) || std::strchr(section, ']') || has_line_end(key) || badKey ||
        has_line_end(value)) {
        errno = EINVAL;
        return 0;
    }
    std::optional<std::string> text = read_text(path);
    // A missing file starts an empty document. Any other read failure must stop here, or the
    // replacement below would wipe out settings that could not be read.
    if (!text && errno != ENOENT) return 0;
    profile_document_ct document(text ? *text : std::string());
    if (!key) {
        document.remove_section(section);
    } else {
        const std::string v = value ? value : "";
        document.set(section, key, value ? &v : nullptr);
    }
    // The file is written even when the edit changed nothing, so removing a key from a missing
    // file creates an empty one.
    return replace_text(path, document.text()) ? 1 : 0;
}

}  // namespace

extern "C" {

// The result is the length of the text copied, without its terminator. A null default counts as an
// empty text.
QX_VARNEL_API uint32_t QXL_GetProfileStringA(const char* section, const char* key, const char* defaultValue,
                                             char* out, uint32_t outChars, const char* path) {
    return guarded<uint32_t>(uint32_t{0}, [&]() -> uint32_t {
        if (!out || outChars == 0) return 0;
        const std::optional<std::string> value = lookup(section, key, path);
        return static_cast<uint32_t>(
            std::strlen(copy_into(out, outChars, value ? value->c_str() : defaultValue ? defaultValue : "")));
    });
}

QX_VARNEL_API uint32_t QXL_GetProfileStringW(const wchar_t* section, const wchar_t* key,
                                             const wchar_t* defaultValue, wchar_t* out, uint32_t outChars,
                                             const wchar_t* path) {
    return guarded<uint32_t>(uint32_t{0}, [&]() -> uint32_t {
        if (!out || outChars == 0) return 0;
        // The converted strings live until the end of the full expression, so their c_str()
        // pointers stay valid throughout lookup. Nulls are tested first because to_utf8 would turn
        // them into empty names.
        const std::optional<std::string> value =
            section && key && path ? lookup(to_utf8(section).c_str(), to_utf8(key).c_str(), to_utf8(path).c_str())
                                   : std::nullopt;
        // A found value is converted straight into the caller's buffer, so one that is too long
        // ends at a whole character.
        if (value) return static_cast<uint32_t>(utf8_to_wide(out, outChars, value->c_str()));
        return static_cast<uint32_t>(std::wcslen(copy_into(out, outChars, defaultValue ? defaultValue : L"")));
    });
}

// The default stands for a missing value only; a value that is present but not a number gives 0.
QX_VARNEL_API int32_t QXL_GetProfileIntA(const char* section, const char* key, int32_t defaultValue, const char* path) {
    return guarded<int32_t>(defaultValue, [&]() -> int32_t {
        const std::optional<std::string> value = lookup(section, key, path);
        return value ? parse_int(*value) : defaultValue;
    });
}

QX_VARNEL_API int32_t QXL_GetProfileIntW(const wchar_t* section, const wchar_t* key, int32_t defaultValue,
                                         const wchar_t* path) {
    return guarded<int32_t>(defaultValue, [&]() -> int32_t {
        // Tested before the conversion, since to_utf8 makes an empty string of null and the narrow
        // function could no longer tell the two apart.
        if (!section || !key || !path) return defaultValue;
        return QXL_GetProfileIntA(to_utf8(section).c_str(), to_utf8(key).c_str(), defaultValue, to_utf8(path).c_str());
    });
}

QX_VARNEL_API int QXL_WriteProfileStringA(const char* section, const char* key, const char* value, const char* path) {
    return guarded<int>(0, [&]() -> int { return write_entry(section, key, value, path); });
}

QX_VARNEL_API int QXL_WriteProfileStringW(const wchar_t* section, const wchar_t* key, const wchar_t* value,
                                          const wchar_t* path) {
    return guarded<int>(0, [&]() -> int {
        if (!section || !path) {
            errno = EINVAL;
            return 0;
        }
        // Null key and null value mean removal, but both convert to empty strings here, so the
        // original pointers decide below what is passed on.
        const std::string k = to_utf8(key), v = to_utf8(value);
        return write_entry(to_utf8(section).c_str(), key ? k.c_str() : nullptr, value ? v.c_str() : nullptr,
                           to_utf8(path).c_str());
    });
}

}

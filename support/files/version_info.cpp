// The version functions: a handle over one parsed version resource, value lookups by key and
// language, and the traced summaries of a file's product and file versions.
#include <qx/support/errors.h>
#include <qx/support/trace.h>
#include <qx/support/version.h>

#include <platform/export_guard.h>
#include "platform/file_source.h"
#include "platform/known_folders.h"
#include "platform/user_language.h"
#include "platform/utf_convert.h"
#include "version_locate.h"
#include "version_numbers.h"
#include "version_resource.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

using namespace qx::support;
using qx::platform::guarded;

// The handle behind the exported calls. Having a handle without a resource is a state of its own:
// a version resource was found but could not be parsed, and queries answer with their
// data-unavailable code instead of kNoHandle.
struct qxl_versionInfo_st {
    std::optional<version_resource_ct> resource;  // empty when the bytes found are not well-formed
};

namespace {

// query() and query_lcp() share the first two codes but not the rest: an unparsed resource is -124
// from the first and -3 from the second.
constexpr int kNoHandle = -1;
constexpr int kBadArgument = -2;
constexpr int kDataUnavailable = -124;
constexpr int kValueNotFound = -160;
constexpr int kLcpDataUnavailable = -3;
constexpr int kLcpNoTranslation = -4;
constexpr uintptr_t kKeyNumberLimit = 0x10000;  // smaller "pointers" are key numbers
constexpr uint16_t kUnicodeCodePage = 0x04B0;
constexpr int kVersionTextChars = 32;

// The position in this table is the key number, so the order must not change: 4 is FileVersion and
// 11 is ProductVersion.
constexpr const wchar_t* kKeyNames[] = {
    nullptr, L"Comments", L"CompanyName", L"FileDescription", L"FileVersion", L"InternalName",
    L"LegalCopyright", L"LegalTrademarks", L"OriginalFilename", L"PrivateBuild", L"ProductName",
    L"ProductVersion", L"SpecialBuild",
};

// The value name a key stands for; empty for key 0 and for numbers the table does not name.
std::optional<std::wstring> key_name(const wchar_t* key) {
    // A key is either a pointer to a name or a small number carried in the pointer itself, so its
    // value must be tested before it is read as text. Key 10 gives ProductName, while a null key
    // is number 0 and gives nothing, as does 13 or above.
    const auto number = reinterpret_cast<uintptr_t>(key);
    if (number >= kKeyNumberLimit) return std::wstring(key);
    if (number == 0 || number >= std::size(kKeyNames)) return std::nullopt;
    return std::wstring(kKeyNames[number]);
}

std::wstring language_text(uint16_t language, uint16_t codePage) {
    // Eight hex digits and the terminator. Language 0x0409 with code page 0x04B0 gives 040904B0,
    // the form in which string tables are named.
    wchar_t text[9];
    std::swprintf(text, std::size(text), L"%04X%04X", language, codePage);
    return text;
}

void copy_cut(wchar_t* buffer, int size, const std::wstring& text) {
    // The size must be at least 1, since 0 would wrap to a huge count; both callers refuse smaller
    // sizes beforehand. A size of 4 cuts "12.5" to "12." and the terminator.
    const std::size_t count = std::min(text.size(), static_cast<std::size_t>(size) - 1);
    text.copy(buffer, count);
    buffer[count] = 0;
}

const wchar_t* last_error_text(int error) {
    // The code travels through errno, so the caller's previous errno is lost.
    errno = error;
    return win_getErrorMsg(0);
}

const wchar_t* shown(const wchar_t* path) { return path ? path : L"(null)"; }

std::unique_ptr<qxl_versionInfo_st> load(const wchar_t* path) {
    // A null path means the running program's own file.
    const std::string file = path ? to_utf8(path) : executable_path();
    const std::unique_ptr<byte_source_it> source = open_file_source(file);
    if (!source) return nullptr;
    std::optional<std::vector<uint8_t>> bytes = find_version_resource(*source);
    if (!bytes) return nullptr;
    auto info = std::make_unique<qxl_versionInfo_st>();
    // A failed parse still returns a handle; null is kept for a file that cannot be opened or has
    // no version resource.
    info->resource = version_resource_ct::parse(*bytes);
    return info;
}

int query(qxl_versionInfo_st* info, const wchar_t* key, wchar_t* buffer, int size) {
    if (!info) return kNoHandle;
    const std::optional<std::wstring> name = key_name(key);
    // A null buffer is allowed and its size ignored: the call then only tells whether the value
    // exists. The failures from here on set errno, which get_version_info() relies on for its
    // trace lines.
    if (!name || (buffer && size <= 0)) {
        errno = EINVAL;
        return kBadArgument;
    }
    if (!info->resource) {
        errno = EBADMSG;
        return kDataUnavailable;
    }
    const auto table = info->resource->translations();
    // Only a single listed translation settles the language. With none or with several, the user's
    // default language and the Unicode code page are used, and no other language is tried after
    // that.
    const std::wstring language = table && table->size() == 1
                                      ? language_text(table->front().language, table->front().codePage)
                                      : language_text(user_default_language(), kUnicodeCodePage);
    const std::optional<std::wstring> value = info->resource->text(L"\\StringFileInfo\\" + language + L"\\" + *name);
    if (!value) {
        errno = ENODATA;
        return kValueNotFound;
    }
    if (buffer) copy_cut(buffer, size, *value);
    return 0;
}

// Collects the value in each listed translation, one per line as "040904B0 = value", and returns
// how many were found. Unlike in query(), 0 therefore means that nothing was found, and a buffer
// is required.
int query_lcp(qxl_versionInfo_st* info, const wchar_t* key, wchar_t* buffer, int size) {
    if (!info) return kNoHandle;
    const std::optional<std::wstring> name = key_name(key);
    if (!name || !buffer || size <= 0) return kBadArgument;
    if (!info->resource) return kLcpDataUnavailable;
    const auto table = info->resource->translations();
    if (!table) {
        QXL_TraceW(nullptr, 0, L"VerQueryValue(\"\\VarFileInfo\\Translation\") failed: %ls\r\n",
                   last_error_text(ENODATA));
        return kLcpNoTranslation;
    }
    QXL_TraceW(nullptr, 0, L" - %ls\r\n", name->c_str());
    std::wstring result;
    int found = 0;
    for (std::size_t i = 0; i < table->size(); ++i) {
        const std::wstring language = language_text((*table)[i].language, (*table)[i].codePage);
        const std::wstring path = L"\\StringFileInfo\\" + language + L"\\" + *name;
        const std::optional<std::wstring> value = info->resource->text(path);
        if (!value) {
            QXL_TraceW(nullptr, 0, L"[%d] %ls\t", static_cast<int>(i), path.c_str());
            QXL_TraceW(nullptr, 0, L"%ls\r\n", last_error_text(ENODATA));
            // A translation without the value is traced and skipped, so the result can hold fewer
            // lines than the table has entries.
            continue;
        }
        // The count before the increment is 0 for the first value, so line breaks stand only
        // between entries.
        if (found++) result += L'\n';
        result += language + L" = " + *value;
    }
    if (!found) {
        buffer[0] = 0;
        return 0;
    }
    // Text that does not fit is cut, but the returned count still covers all the values found.
    copy_cut(buffer, size, result);
    std::wstring traced;
    for (wchar_t c : result) traced += c == L'\n' ? std::wstring(L"\t\n") : std::wstring(1, c);
    QXL_TraceW(nullptr, 0, L"\t%ls\r\n", traced.c_str());
    return found;
}

// Queries a version text into numbers; returns the query's code.
int query_version(qxl_versionInfo_st* info, const wchar_t* key, uint16_t numbers[4]) {
    // The text is cut to 31 characters before it is parsed. The numbers are written only when the
    // query succeeds, so a failed one leaves the caller's array as it was.
    wchar_t text[kVersionTextChars];
    const int rc = query(info, key, text, kVersionTextChars);
    if (rc == 0) parse_version_text(text, numbers);
    return rc;
}

void trace_numbers(const wchar_t* format, const uint16_t n[4]) { QXL_TraceW(nullptr, 0, format, n[0], n[1], n[2], n[3]); }

// Fills whichever outputs are not null and returns 0 when all of those were read, -1 when nothing
// could be loaded, or else a mask built from the failed queries.
int get_version_info(const wchar_t* path, wchar_t* name, int nameSize, uint16_t productVersion[4],
                     uint16_t fileVersion[4]) {
    QXL_TraceW(nullptr, 0, L"\r\nQXL_GetVersionInfo(%ls)\r\n", shown(path));
    const std::unique_ptr<qxl_versionInfo_st> info = load(path);
    if (!info) return -1;
    int mask = 0;
    if (name) {
        const int rc = query(info.get(), QXL_VERSION_KEY(QXL_VK_PRODUCT_NAME), name, nameSize);
        QXL_TraceW(nullptr, 0, L" - ProductName     = %ls\r\n", rc == 0 ? name : win_getErrorMsg(0));
        // Only the low byte of a code enters the mask: -160, value not found, becomes 96, and -124
        // becomes 132. The product version adds twice its byte and the file version four times, so
        // a missing file version gives 384.
        mask |= rc & 0xFF;
    }
    if (productVersion) {
        // An "Assembly version" string takes precedence over ProductVersion. Not finding it is no
        // error; only the fallback query can add to the mask.
        if (query_version(info.get(), L"Assembly version", productVersion) == 0) {
            trace_numbers(L" - AssemblyVersion = %d.%d.%d.%d\r\n", productVersion);
        } else {
            const int rc = query_version(info.get(), QXL_VERSION_KEY(QXL_VK_PRODUCT_VERSION), productVersion);
            if (rc == 0)
                trace_numbers(L" - ProductVersion  = %d.%d.%d.%d\r\n", productVersion);
            else
                QXL_TraceW(nullptr, 0, L" - ProductVersion  = %ls\r\n", win_getErrorMsg(0));
            mask |= 2 * (rc & 0xFF);
        }
    }
    if (fileVersion) {
        const int rc = query_version(info.get(), QXL_VERSION_KEY(QXL_VK_FILE_VERSION), fileVersion);
        if (rc == 0)
            trace_numbers(L" - FileVersion     = %d.%d.%d.%d\r\n", fileVersion);
        else
            QXL_TraceW(nullptr, 0, L" - FileVersion     = %ls\r\n", win_getErrorMsg(0));
        mask |= 4 * (rc & 0xFF);
    }
    return mask;
}

int get_version_info_lcp(const wchar_t* path, wchar_t* buffer) {
    QXL_TraceW(nullptr, 0, L"\r\nQXL_GetVersionInfoLCP(%ls)\r\n", shown(path));
    const std::unique_ptr<qxl_versionInfo_st> info = load(path);
    if (!info) return -1;
    // The file is loaded before the buffer is checked, so a file that cannot be loaded gives -1
    // even with a null buffer.
    if (!buffer) return -2;
    if (!info->resource || !info->resource->translations()) {
        QXL_TraceW(nullptr, 0, L"VerQueryValue(\"\\VarFileInfo\\Translation\") failed: %ls\r\n",
                   last_error_text(ENODATA));
        return -3;
    }
    const int keys[] = {QXL_VK_PRODUCT_NAME, QXL_VK_COMPANY_NAME, QXL_VK_FILE_DESCRIPTION};
    // The buffer must have room for three parts of QXL_VERSION_LCP_PART characters: product name,
    // company name and file description, each at a fixed place. The results are not checked,
    // because a part without any value is left as an empty string.
    for (std::size_t part = 0; part < std::size(keys); ++part)
        query_lcp(info.get(), QXL_VERSION_KEY(keys[part]), buffer + part * QXL_VERSION_LCP_PART, QXL_VERSION_LCP_PART);
    return 0;
}

}  // namespace

extern "C" {

QX_VARNEL_API qxl_versionInfo_st* QXL_LoadVersionInfo(const wchar_t* path) {
    // release() hands ownership to the caller, who must give the handle back through
    // QXL_FreeVersionInfo once.
    return guarded<qxl_versionInfo_st*>(nullptr, [&] { return load(path).release(); });
}

// Null is accepted, since deleting a null pointer does nothing, so the result of a failed load may
// be passed in.
QX_VARNEL_API void QXL_FreeVersionInfo(qxl_versionInfo_st* info) { delete info; }

QX_VARNEL_API int QXL_QueryVersionInfo(qxl_versionInfo_st* info, const wchar_t* key, wchar_t* buffer, int size) {
    return guarded(kDataUnavailable, [&] { return query(info, key, buffer, size); });
}

QX_VARNEL_API int QXL_QueryVersionInfoLCP(qxl_versionInfo_st* info, const wchar_t* key, wchar_t* buffer, int size) {
    return guarded(kLcpDataUnavailable, [&] { return query_lcp(info, key, buffer, size); });
}

QX_VARNEL_API int QXL_GetVersionInfo(const wchar_t* path, wchar_t* name, int nameSize, uint16_t productVersion[4],
                                     uint16_t fileVersion[4]) {
    return guarded(-1, [&] { return get_version_info(path, name, nameSize, productVersion, fileVersion); });
}

QX_VARNEL_API int QXL_GetVersionInfoLCP(const wchar_t* path, wchar_t* buffer) {
    return guarded(-1, [&] { return get_version_info_lcp(path, buffer); });
}

}

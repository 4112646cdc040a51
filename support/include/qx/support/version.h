/* Version information of an executable or library file: named values of its version resource,
 * all language variants of a value, and the product and file version as four 16-bit numbers.
 * PE files are read by the published resource format; our own libraries and programs carry the
 * same resource in an ELF section. No file is ever loaded or run. Every step traces what it found
 * to the log files. Results live in the handle or in the caller's buffer, so any thread may call
 * these functions; one handle is used by one thread at a time. Texts are wchar_t. */
#ifndef QX_SUPPORT_VERSION_H
#define QX_SUPPORT_VERSION_H

#include <qx/export.h>

#include <stdint.h>
#include <wchar.h>

/* A key is a value name or one of these numbers, passed as QXL_VERSION_KEY(n). */
#define QXL_VERSION_KEY(n) ((const wchar_t*)(uintptr_t)(n))
#define QXL_VK_COMMENTS 1
#define QXL_VK_COMPANY_NAME 2
#define QXL_VK_FILE_DESCRIPTION 3
#define QXL_VK_FILE_VERSION 4
#define QXL_VK_INTERNAL_NAME 5
#define QXL_VK_LEGAL_COPYRIGHT 6
#define QXL_VK_LEGAL_TRADEMARKS 7
#define QXL_VK_ORIGINAL_FILENAME 8
#define QXL_VK_PRIVATE_BUILD 9
#define QXL_VK_PRODUCT_NAME 10
#define QXL_VK_PRODUCT_VERSION 11
#define QXL_VK_SPECIAL_BUILD 12

/* Characters of each of the three parts of the QXL_GetVersionInfoLCP buffer. */
#define QXL_VERSION_LCP_PART 256

QX_EXTERN_C_BEGIN

typedef struct qxl_versionInfo_st qxl_versionInfo_st;

/* Reads the version resource of the file at path (null: the host executable). Returns the handle,
 * to be freed with QXL_FreeVersionInfo, or null when the file cannot be read, is neither PE nor
 * ELF, or has no version resource (or one that points outside the file). */
QX_VARNEL_API qxl_versionInfo_st* QXL_LoadVersionInfo(const wchar_t* path);

/* Frees a handle; null is ignored. */
QX_VARNEL_API void QXL_FreeVersionInfo(qxl_versionInfo_st* info);

/* Looks a value up in the language of the translation table when it has exactly one entry, else in
 * the user's language with code page 04B0. With a buffer, copies the value cut to size - 1
 * characters and a terminating zero. Returns 0 found; -1 no handle; -2 key 0, a key number the
 * table above does not name, or a buffer with a size of 0 or less; -124 the resource is not
 * well-formed; -160 value not found (errno ENODATA). */
QX_VARNEL_API int QXL_QueryVersionInfo(qxl_versionInfo_st* info, const wchar_t* key, wchar_t* buffer, int size);

/* Collects the value in every language of the translation table as lines "LLLLCCCC = value"
 * separated by '\n', cut to size - 1 characters (empty when none was found). Returns the number of
 * languages that have it; -1 no handle; -2 a bad key (as above), a null buffer or a size of 0 or
 * less; -3 the resource is not well-formed; -4 no translation table. */
QX_VARNEL_API int QXL_QueryVersionInfoLCP(qxl_versionInfo_st* info, const wchar_t* key, wchar_t* buffer, int size);

/* Reads the product name (into name, cut to nameSize - 1 characters), the product version ("Assembly
 * version", else ProductVersion) and the file version, each only when its output is not null. A
 * version text "4.10.200.7" gives {4, 10, 200, 7}; missing or non-numeric pieces and numbers above
 * 65535 give 0. Returns 0 when every requested value was found, -1 when there is no version
 * resource, else a mask: the low byte of the product name's failure code, plus 2 and 4 times that
 * of the product and file versions'. */
QX_VARNEL_API int QXL_GetVersionInfo(const wchar_t* path, wchar_t* name, int nameSize, uint16_t productVersion[4],
                                     uint16_t fileVersion[4]);

/* Fills the three parts of buffer (3 x QXL_VERSION_LCP_PART characters) with every language variant
 * of the product name, the company name and the file description, as QXL_QueryVersionInfoLCP does.
 * Returns 0, -1 no version resource, -2 null buffer, -3 no translation table. */
QX_VARNEL_API int QXL_GetVersionInfoLCP(const wchar_t* path, wchar_t* buffer);

QX_EXTERN_C_END

#endif

/* Settings files in the INI form ("[section]" lines and "key=value" lines), read and written with
 * the rules of private profile strings: section and key names compare without regard to ASCII
 * case, blanks around names and values are ignored, a value in matching double quotes loses them,
 * lines starting with ';' are comments, and a missing file, section or key gives the default.
 * Text is UTF-8 (narrow) or wchar_t (wide); paths too. Files over 16 MiB are not read (defaults).
 * Each call reads or rewrites the whole file; calls on different files may run on any thread,
 * calls that write one file must not overlap. */
#ifndef QX_SUPPORT_PROFILE_H
#define QX_SUPPORT_PROFILE_H

#include <qx/export.h>

#include <stdint.h>
#include <wchar.h>

QX_EXTERN_C_BEGIN

/* Copies the value of key in section (or defaultValue, null meaning "") into out, cut to
 * outChars - 1 characters and terminated. Returns the number of characters copied (no
 * terminator); 0 when out is null or outChars is 0. */
QX_VARNEL_API uint32_t QXL_GetProfileStringA(const char* section, const char* key, const char* defaultValue,
                                             char* out, uint32_t outChars, const char* path);
QX_VARNEL_API uint32_t QXL_GetProfileStringW(const wchar_t* section, const wchar_t* key,
                                             const wchar_t* defaultValue, wchar_t* out, uint32_t outChars,
                                             const wchar_t* path);

/* The value as a decimal integer (optional sign, leading digits; no digits gives 0), or
 * defaultValue when the file, section or key is missing. */
QX_VARNEL_API int32_t QXL_GetProfileIntA(const char* section, const char* key, int32_t defaultValue, const char* path);
QX_VARNEL_API int32_t QXL_GetProfileIntW(const wchar_t* section, const wchar_t* key, int32_t defaultValue,
                                         const wchar_t* path);

/* Sets key in section to value, creating the file and the section when missing; a null value
 * removes the key, a null key removes the whole section. Other lines are kept as they are. The
 * file is replaced in one step (a temporary file renamed over it). Returns 1, or 0 with errno
 * set (EINVAL for a null section or path, a name holding a line end or a key holding '=' or
 * starting with '[' or ';'). */
QX_VARNEL_API int QXL_WriteProfileStringA(const char* section, const char* key, const char* value, const char* path);
QX_VARNEL_API int QXL_WriteProfileStringW(const wchar_t* section, const wchar_t* key, const wchar_t* value,
                                          const wchar_t* path);

QX_EXTERN_C_END

#endif

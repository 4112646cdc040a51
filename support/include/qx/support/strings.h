/* Text formatting and conversion into the scratch text ring.
 *
 * Each thread has two rings (narrow and wide) of 32 slots of 1024 characters each. Every result
 * here is a slot of one of them: never freed, valid until the thread that made it has taken 32
 * further slots of the same ring (or has ended), so callers use or copy it at once. Texts are cut
 * to 1023 characters.
 * Narrow text is UTF-8 (the process code page), wide text is wchar_t holding UTF-32; invalid
 * input is replaced by U+FFFD, and a cut never splits a character. Callable from any thread. */
#ifndef QX_SUPPORT_STRINGS_H
#define QX_SUPPORT_STRINGS_H

#include <qx/export.h>

#include <stdarg.h>
#include <wchar.h>

/* Characters per scratch slot, the terminating zero included. */
#define QX_SCRATCH_SLOT_CHARS 1024

QX_EXTERN_C_BEGIN

/* Takes the calling thread's next slot of a ring (the first take gives slot 0) and returns it. */
QX_VARNEL_API char* scq_popBufferA(void);
QX_VARNEL_API wchar_t* scq_popBufferW(void);

/* A copy of the text, cut to 1023 characters; null for null. */
QX_VARNEL_API char* scq_copyA(const char* text);
QX_VARNEL_API wchar_t* scq_copyW(const wchar_t* text);

/* The C library's text for an errno value. */
QX_VARNEL_API char* scq_strerror(int error);
QX_VARNEL_API wchar_t* scq_wstrerror(int error);

/* printf-style formatting; a null format gives an empty slot. */
QX_VARNEL_API char* scq_sprintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
QX_VARNEL_API char* scq_vsprintf(const char* format, va_list args);
QX_VARNEL_API wchar_t* scq_swprintf(const wchar_t* format, ...);
QX_VARNEL_API wchar_t* scq_vswprintf(const wchar_t* format, va_list args);

/* Conversions: null for a null argument, an empty slot for an empty text. Narrow is UTF-8 here,
 * so the narrow/UTF-8 pairs only repair invalid sequences; the two-step ones (mbs_to_utf8,
 * utf8_to_mbs) take one slot of each ring. */
QX_VARNEL_API wchar_t* scq_mbs_to_ws(const char* text);
QX_VARNEL_API char* scq_ws_to_mbs(const wchar_t* text);
QX_VARNEL_API char* scq_mbs_to_utf8(const char* text);
QX_VARNEL_API char* scq_ws_to_utf8(const wchar_t* text);
QX_VARNEL_API char* scq_utf8_to_mbs(const char* text);
QX_VARNEL_API wchar_t* scq_utf8_to_ws(const char* text);

QX_EXTERN_C_END

#endif

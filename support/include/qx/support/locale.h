/* The process locale as the libraries set it when they are loaded. */
#ifndef QX_SUPPORT_LOCALE_H
#define QX_SUPPORT_LOCALE_H

#include <qx/export.h>

QX_EXTERN_C_BEGIN

/* Leaves a host's own locale alone: only when LC_CTYPE is the plain C locale, sets LC_CTYPE
 * (and nothing else) to "ko_KR.UTF-8" when installed, else "C.UTF-8". Returns 1 when LC_CTYPE
 * was changed, 0 when it was kept. Call from load hooks; not thread-safe (setlocale). */
QX_VARNEL_API int QXL_SetLibraryLocale(void);

QX_EXTERN_C_END

#endif

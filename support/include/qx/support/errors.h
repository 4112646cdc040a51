/* System error codes as text. The system's error code here is errno (the calling thread's).
 * Callable from any thread. */
#ifndef QX_SUPPORT_ERRORS_H
#define QX_SUPPORT_ERRORS_H

#include <qx/export.h>

#include <stdint.h>
#include <wchar.h>

QX_EXTERN_C_BEGIN

/* "(code) " followed by the system's text for the code (0: the calling thread's errno), without
 * a trailing line end, in a wide scratch slot (valid until 32 further wide slots are taken). */
QX_VARNEL_API const wchar_t* win_getErrorMsg(uint32_t code);

/* Shows win_getErrorMsg(0) as a message box with the caption "LastError" and an error icon (see
 * message_box.h); returns the box's result. */
QX_VARNEL_API int win_showLastError(void);

/* 1 when the Shift key or the right mouse button is held down. A library here sees neither
 * keyboard nor mouse, so this is always 0. */
QX_VARNEL_API int win_is2ndFuncState(void);

QX_EXTERN_C_END

#endif

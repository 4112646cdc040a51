/* Message boxes without a window: the caption and text go to standard error and to the log files
 * as one error line ("caption: text\r\n"), and a host may install a callback that shows them its
 * own way. A message box never blocks on its own and never ends the process. Any thread. */
#ifndef QX_SUPPORT_MESSAGE_BOX_H
#define QX_SUPPORT_MESSAGE_BOX_H

#include <qx/export.h>

#include <stdint.h>
#include <wchar.h>

/* Buttons and icons of the type word, and the result of the OK button. */
#define QX_MB_OK 0x00000000u
#define QX_MB_OKCANCEL 0x00000001u
#define QX_MB_YESNO 0x00000004u
#define QX_MB_ICONERROR 0x00000010u
#define QX_MB_ICONWARNING 0x00000030u
#define QX_MB_ICONINFORMATION 0x00000040u
#define QX_IDOK 1

QX_EXTERN_C_BEGIN

/* Shows one message (UTF-8 texts, valid during the call) and returns the button chosen. Called
 * on the thread that shows the box, after the error line was written. */
typedef int (*QXL_MessageBoxCallback)(void* context, const char* text, const char* caption, uint32_t type);

/* Installs the callback (null removes it). Set it before other threads show boxes. */
QX_VARNEL_API void QXL_SetMessageBoxCallback(QXL_MessageBoxCallback callback, void* context);

/* Writes the error line and returns the callback's result, or QX_IDOK without a callback. Null
 * texts are shown as empty. */
QX_VARNEL_API int QXL_MessageBoxA(const char* text, const char* caption, uint32_t type);
QX_VARNEL_API int QXL_MessageBoxW(const wchar_t* text, const wchar_t* caption, uint32_t type);

QX_EXTERN_C_END

#endif

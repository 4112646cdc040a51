/* The process-wide debug channel, where trace lines go (a debugger's output on other systems).
 *
 * Off by default. The environment variable QX_DEBUG_OUTPUT, read when Varnel is loaded, sends
 * it to standard error ("stderr") or appends it to a file (any other non-empty value is a path).
 * A host or a test can also install a callback that receives every text sent. Texts are sent
 * whole, one at a time (a lock serialises them), as UTF-8. Callable from any thread. */
#ifndef QX_SUPPORT_DEBUG_CHANNEL_H
#define QX_SUPPORT_DEBUG_CHANNEL_H

#include <qx/export.h>

#include <wchar.h>

QX_EXTERN_C_BEGIN

/* Receives one text (UTF-8, zero-terminated, valid during the call only). Called with the channel
 * lock held: texts the callback sends to the channel itself are dropped. */
typedef void (*QXL_DebugOutputCallback)(void* context, const char* text);

/* Installs the callback (null removes it) with the context handed to it; returns once no call of
 * a previous callback is running. */
QX_VARNEL_API void QXL_SetDebugOutputCallback(QXL_DebugOutputCallback callback, void* context);

/* Sends a text to the channel unchanged (null sends nothing). */
QX_VARNEL_API void QXL_DebugOutputA(const char* text);
QX_VARNEL_API void QXL_DebugOutputW(const wchar_t* text);

QX_EXTERN_C_END

#endif

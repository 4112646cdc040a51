/* Event-log reports to the system log: the identity is the host executable's base name (without
 * folder or extension) with the process id, the event type its priority (error, warning,
 * information). Varnel registers the source when it is loaded and reports its own load and
 * unload ("Varnel.DLL_PROCESS_ATTACH", "Varnel.DLL_PROCESS_DETACH"); the other libraries report
 * theirs through QXL_EventLogA. The system log socket is /dev/log, or the one $QX_SYSLOG_SOCKET
 * names when the library is loaded. Reports may come from any thread. */
#ifndef QX_SUPPORT_EVENT_LOG_H
#define QX_SUPPORT_EVENT_LOG_H

#include <qx/export.h>

#include <stdint.h>
#include <wchar.h>

/* Event-log flags: bits 0-2 are the event type (other values are not reported), bit 3 also
 * writes the text with a line end to the log files. */
#define QXL_EVENT_ERROR 0x1u
#define QXL_EVENT_WARNING 0x2u
#define QXL_EVENT_INFORMATION 0x4u
#define QXL_EVENT_TO_LOG_FILES 0x8u

QX_EXTERN_C_BEGIN

/* Reports text (UTF-8 / wide) as an event of the type in flags when the source is registered, and
 * writes it to the log files when flags has bit 3. A null text does nothing. */
QX_VARNEL_API void QXL_EventLogA(uint32_t flags, const char* text);
QX_VARNEL_API void QXL_EventLogW(uint32_t flags, const wchar_t* text);

/* Stores flags AND 0xF as the event-log flag mask (0xF at load); kept for hosts that set it, it
 * changes no report. */
QX_VARNEL_API void QXL_SetEventLogFlags(uint32_t flags);

/* Formats message id from the host executable's message table into buffer. Programs here carry
 * no message table, so the buffer always becomes an empty text (nothing is written for a size of
 * 0 or less). Returns buffer. */
QX_VARNEL_API wchar_t* QXL_LoadMessage(wchar_t* buffer, int size, uint32_t id, ...);

/* Starts the desktop's system-log viewer (GNOME Logs or KSystemLog, from their installed paths,
 * never a program named by the environment) without waiting. Returns 1 when it was started;
 * otherwise shows why in a message box captioned "Varnel" and returns 0. */
QX_VARNEL_API int QXL_ShowEventViewer(void);

/* 1 when the process runs with effective user id 0, else 0. Reports how it runs (as its own user;
 * raised to root from another user; root that gave its rights up) and whether it is an
 * administrator, as information events and to the log files. */
QX_VARNEL_API int QXL_CheckProcessElevation(void);

QX_EXTERN_C_END

#endif

/* Trace and log output shared by every library of the suite.
 *
 * Three outputs: the debug channel (see debug_channel.h), the process's standard output, and two
 * log files (the default log file, opened when Varnel is loaded, and an optional user log file).
 * The Log family is filtered by the log flags that the host sets with ConsoleLog_Init2 (0 until
 * then, so it starts silent); Trace and the log files work from the start.
 * Every function may be called from any thread. Texts are UTF-8 (narrow) or wchar_t (wide);
 * formats follow glibc's printf rules ("%ls" for a wide string in either kind of format).
 * Formatted texts are cut to 1023 characters. Callers end their lines with "\r\n". */
#ifndef QX_SUPPORT_TRACE_H
#define QX_SUPPORT_TRACE_H

#include <qx/export.h>

#include <stdarg.h>
#include <stdint.h>
#include <wchar.h>

/* Log flags: level bits (any bit not naming an output is a level) and the two outputs. */
#define QX_LOG_ERROR 0x00000001u       /* failed opens, null-pointer arguments, mapping failures */
#define QX_LOG_CALLSTACK 0x00000010u   /* call-stack guards, create/open/close of kernel objects */
#define QX_LOG_INFO 0x00000080u        /* informational lines and the echo of log-file lines */
#define QX_LOG_TO_DEBUGGER 0x40000000u /* lines that pass also go to the debug channel */
#define QX_LOG_TO_STDOUT 0x80000000u   /* lines that pass are written to standard output */

QX_EXTERN_C_BEGIN

/* Formats into a scratch slot and sends the text to the debug channel, whatever the flags. */
QX_VARNEL_API void QX_DBG_TraceA(const char* format, ...) __attribute__((format(printf, 1, 2)));
QX_VARNEL_API void QX_DBG_TraceW(const wchar_t* format, ...);

/* Stores the log flags (always), then: flags 0 detaches a console in use and returns 1; non-zero
 * flags with no console in use take standard output when it is open (state 1) or open it on the
 * controlling terminal (state 2) and return 1, or return 0 when neither is possible (the flags
 * stay stored). A call while a console is in use only changes the flags. Call from one thread,
 * as a rule once at start-up. */
QX_VARNEL_API int ConsoleLog_Init2(uint32_t flags);

/* Gives up the console in use (a terminal we opened is released); the flags stay. */
QX_VARNEL_API void ConsoleLog_Free(void);

/* The console state: 0 none in use, 1 standard output was already open, 2 opened by us. */
QX_VARNEL_API int ConsoleLog_IsWorking(void);

/* The log flags last stored by ConsoleLog_Init2 (0 before the first call). */
QX_VARNEL_API uint32_t ConsoleLog_GetFlags(void);

/* Writes one line to the user log file when one is open, else to the default log file (and echoes
 * it to standard output when the flags have QX_LOG_TO_STDOUT and QX_LOG_INFO). A non-null file
 * name first writes "file(line): " as a write of its own. Returns the text written: a scratch slot
 * when formatting took place, the format itself when it holds no conversion (written unformatted,
 * "%%" stays two characters), the first argument when the format is exactly "%s" (wide: "%ls") or
 * that argument had 1021 characters or more (written whole, then the rest of the format), and null
 * for a null format. A returned slot is valid until 32 further slots of that ring are taken. */
QX_VARNEL_API const char* QXL_TraceA(const char* file, int line, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
QX_VARNEL_API const wchar_t* QXL_TraceW(const char* file, int line, const wchar_t* format, ...);

/* As QXL_TraceA/QXL_TraceW with an argument list; a null list writes the format unformatted. */
QX_VARNEL_API const char* QXL_VTraceA(const char* file, int line, const char* format, va_list args);
QX_VARNEL_API const wchar_t* QXL_VTraceW(const char* file, int line, const wchar_t* format, va_list args);

/* Closes the user log file when one is open ("CloseUserLog()\r\n" then goes to the default log)
 * and, for a non-null name, opens name + ".log" (the name itself when it already ends in ".log",
 * any case) for writing, truncated; "OpenUserLog(\"path\")\r\n" goes to the default log first, and
 * "Error(errno): text\r\n" when the open fails. A name too long for a 260-character path is
 * refused with that error line (ENAMETOOLONG). The last path is kept after a close. */
QX_VARNEL_API void QXL_SetUserLog(const wchar_t* name);

/* Opens the last user log file with its associated program (see wsh_execute). Returns 0xFFFFFFFF
 * when there is no such file, 0x10 when the path is a folder, else 1 when the program was
 * started and 0 when not. */
QX_VARNEL_API uint32_t QXL_ShowLastLogFile(void);

/* Full path of the default log file, empty when none could be made. Valid until unload. */
QX_VARNEL_API const wchar_t* QXL_GetDefaultLogPath(void);

QX_EXTERN_C_END

#ifdef __cplusplus

/* Trace to the debug channel and level-filtered log lines. No state; callable from any thread. */
class QX_VARNEL_API QX_DBG {
public:
    /* Formats and sends the text to the debug channel, whatever the flags. */
    static void Trace(const char* format, ...) __attribute__((format(printf, 1, 2)));
    static void Trace(const wchar_t* format, ...);

    /* Does nothing unless level AND the flags is non-zero (nothing is formatted then); otherwise
     * formats and writes the text unchanged to standard output (QX_LOG_TO_STDOUT, then flushed)
     * and to the debug channel (QX_LOG_TO_DEBUGGER). */
    static void Log(uint32_t level, const char* format, ...) __attribute__((format(printf, 2, 3)));
    static void Log(uint32_t level, const wchar_t* format, ...);

    /* As Log with a plain text (not a format; null gives an empty line) and "\r\n" appended. */
    static void LogNL(uint32_t level, const char* text);
    static void LogNL(uint32_t level, const wchar_t* text);

    /* Copies nothing (the class has no state); kept for the exported interface. */
    QX_DBG& operator=(const QX_DBG&);
};

/* Scope guard that logs "CS[nn] name\r\n" at level QX_LOG_CALLSTACK on construction, nn being the
 * number of live guards in the process before this one (one counter for all threads); an
 * outermost guard is preceded by an empty line. Two names are joined as "a.b", three as "a.b.c";
 * names are taken literally. The destructor only lowers the count. */
class QX_VARNEL_API log_callStack_ct {
public:
    explicit log_callStack_ct(const char* name);
    log_callStack_ct(const char* name1, const char* name2);
    log_callStack_ct(const char* name1, const char* name2, const char* name3);
    explicit log_callStack_ct(const wchar_t* name);
    log_callStack_ct(const wchar_t* name1, const wchar_t* name2);
    log_callStack_ct(const wchar_t* name1, const wchar_t* name2, const wchar_t* name3);
    ~log_callStack_ct();

    log_callStack_ct(const log_callStack_ct&) = delete;
    /* Copies nothing: a guard counts once, for its own scope. */
    log_callStack_ct& operator=(const log_callStack_ct&);

private:
    static void printLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
    static void printLog(const wchar_t* format, ...);
};

/* The log-file writers as static members; same contracts as QXL_TraceA/W and QXL_VTraceA/W. */
class QX_VARNEL_API QXL_Trace {
public:
    static const char* trace(const char* file, int line, const char* format, ...)
        __attribute__((format(printf, 3, 4)));
    static const wchar_t* trace(const char* file, int line, const wchar_t* format, ...);
    static const char* vtrace(const char* file, int line, const char* format, va_list args);
    static const wchar_t* vtrace(const char* file, int line, const wchar_t* format, va_list args);

    /* Copies nothing (the class has no state); kept for the exported interface. */
    QXL_Trace& operator=(const QXL_Trace&);
};

#endif /* __cplusplus */

#endif

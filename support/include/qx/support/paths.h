/* Paths and processes: the host executable's folder, file names and extensions, absolute and
 * relative paths, folder creation, opening a file with its associated program and ending another
 * process. '/' is the separator ('\\' is an ordinary character) and there are no drives. Text is
 * UTF-8 (A) or wchar_t (W). Path results are at most 259 characters and live in one buffer per
 * function, valid until that function's next call; a result that would not fit gives an empty
 * text, a null path argument a null result. Two threads must not call the same path function at
 * the same time. */
#ifndef QX_SUPPORT_PATHS_H
#define QX_SUPPORT_PATHS_H

#include <qx/export.h>

#include <stdint.h>
#include <wchar.h>

#define QX_PATH_CHARS 260

QX_EXTERN_C_BEGIN

/* ${XDG_STATE_HOME:-~/.local/state}/low, without a trailing separator. */
QX_VARNEL_API const wchar_t* wsh_GetLocalAppDataLowPath(void);

/* The executable's folder + name (null: the executable's base name) + ext (null: none; a '.' is
 * put in front when ext has none). An empty name and a null ext give the folder with its '/'. */
QX_VARNEL_API const char* wsh_getModulePathA(const char* name, const char* ext);
QX_VARNEL_API const wchar_t* wsh_getModulePathW(const wchar_t* name, const wchar_t* ext);

/* The last component of the path, with its extension when withExtension is non-zero. */
QX_VARNEL_API const char* wsh_getFileNameA(const char* path, int withExtension);
QX_VARNEL_API const wchar_t* wsh_getFileNameW(const wchar_t* path, int withExtension);

/* The path with its extension replaced by ext (null or empty: removed). */
QX_VARNEL_API const char* wsh_changeFileExtA(const char* path, const char* ext);
QX_VARNEL_API const wchar_t* wsh_changeFileExtW(const wchar_t* path, const wchar_t* ext);

/* 1 when the path exists and is not a folder / is a folder; else 0 (also for null). */
QX_VARNEL_API int wsh_isExistingFileA(const char* path);
QX_VARNEL_API int wsh_isExistingFileW(const wchar_t* path);
QX_VARNEL_API int wsh_isDirectoryA(const char* path);
QX_VARNEL_API int wsh_isDirectoryW(const wchar_t* path);

/* path appended to base (null or empty: the executable's folder; an absolute path replaces it)
 * with "." and ".." resolved (".." stops at the root); a null path gives base unchanged. */
QX_VARNEL_API const char* wsh_getAbsPathA(const char* base, const char* path);
QX_VARNEL_API const wchar_t* wsh_getAbsPathW(const wchar_t* base, const wchar_t* path);

/* The path of the file `to` relative to `from` (a folder when it ends with '/', else a file
 * whose folder counts), as "./..." or "../...". When there is none (from null or empty, or
 * not both absolute) the result is `to` unchanged. */
QX_VARNEL_API const char* wsh_getRelativePathA(const char* from, const char* to);
QX_VARNEL_API const wchar_t* wsh_getRelativePathW(const wchar_t* from, const wchar_t* to);

/* Makes sure a folder exists. In the last component, blanks and '.' become '_' (x/My clips.old
 * is x/My_clips_old/). Returns 0 when it exists or was created, -1 when missing and create is 0
 * (or path is null or empty), -2 when a creation failed. */
QX_VARNEL_API int wsh_checkFolderA(const char* path, int create);
QX_VARNEL_API int wsh_checkFolderW(const wchar_t* path, int create);

/* Lets the user choose an existing file with zenity (when installed), starting at folder/file.
 * filter is a list of pairs of zero-terminated texts (description, patterns separated by ';')
 * ended by an empty text, or null; defExt is tried when the chosen name lacks an extension. The
 * owner window is not used. Returns the chosen path, or null when cancelled or not possible. */
QX_VARNEL_API const wchar_t* wsh_getOpenFileName(void* owner, const wchar_t* file, const wchar_t* folder,
                                                 const wchar_t* filter, const wchar_t* title,
                                                 const wchar_t* defExt);

/* Opens an existing file (relative paths are taken from the executable's folder) with its
 * associated program through xdg-open, without waiting. Returns 1 when xdg-open was started, 0
 * for null, a missing file, a folder or when xdg-open cannot start. owner, showNormal and
 * waitIdle are not used. */
QX_VARNEL_API int wsh_execute(const wchar_t* path, void* owner, int showNormal, int waitIdle);

/* Ends another process, given as a pidfd carried in the handle ((void*)(intptr_t)fd), with
 * SIGTERM and waits without limit until it has ended (its exit status is its own; exitCode is
 * not used). Returns 1, or 0 with errno set: ESRCH when it had already ended, EBADF for a bad
 * handle. */
QX_VARNEL_API int wsh_safeTerminateProcess(void* process, uint32_t exitCode);

QX_EXTERN_C_END

#endif

// The win_ family: system error codes (errno values here) as text.
#include <qx/support/errors.h>
#include <qx/support/message_box.h>
#include <qx/support/strings.h>

#include <cerrno>

extern "C" {

QX_VARNEL_API const wchar_t* win_getErrorMsg(uint32_t code) {
    const int error = code ? static_cast<int>(code) : errno;
    const wchar_t* text = scq_wstrerror(error);
    return scq_swprintf(L"(%d) %ls", error, text);
}

QX_VARNEL_API int win_showLastError(void) { return QXL_MessageBoxW(win_getErrorMsg(0), L"LastError", QX_MB_ICONERROR); }

QX_VARNEL_API int win_is2ndFuncState(void) { return 0; }

}

/*
 * Switches the character type locale to a UTF-8 one when the program still has the default,
 * returning 1 only if it changed it.
 */
#include <qx/support/locale.h>

#include <clocale>
#include <cstring>

extern "C" int QXL_SetLibraryLocale(void) {
    const char* current = std::setlocale(LC_CTYPE, nullptr);
    if (current && std::strcmp(current, "C") != 0 && std::strcmp(current, "POSIX") != 0)
        return 0;
    if (std::setlocale(LC_CTYPE, "ko_KR.UTF-8") || std::setlocale(LC_CTYPE, "C.UTF-8"))
        return 1;
    return 0;
}

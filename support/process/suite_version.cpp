// The suite's version as this library was built; the header comes from the project's version.
#include <qx/version.h>

int QXL_GetSuiteVersion(const char** text) {
    if (text) *text = QX_VERSION_TEXT;
    return QX_VERSION;
}

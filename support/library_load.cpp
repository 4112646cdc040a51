// Load and unload hooks of Varnel.
#include <qx/support/locale.h>

namespace {

__attribute__((constructor)) void varnel_load() {
    QXL_SetLibraryLocale();
}

}  // namespace

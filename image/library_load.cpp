// Load and unload hooks of Tessaly.
#include <qx/support/locale.h>

namespace {

__attribute__((constructor)) void tessaly_load() {
    QXL_SetLibraryLocale();
}

}  // namespace

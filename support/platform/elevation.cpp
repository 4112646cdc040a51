// Elevation read from the user ids: effective user id 0 is elevated.
#include "elevation.h"

#include <unistd.h>

namespace qx::support {

elevation_type_et elevation_type() {
    const uid_t real = ::getuid(), effective = ::geteuid();
    if (real == effective) return elevation_type_et::own_user;
    return effective == 0 ? elevation_type_et::raised : elevation_type_et::given_up;
}

bool is_elevated() { return ::geteuid() == 0; }

}  // namespace qx::support

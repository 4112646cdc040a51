// How the process holds its rights, in the terms of the elevation report.
#pragma once

namespace qx::support {

enum class elevation_type_et {
    own_user = 1,     // real and effective user are the same: nothing was raised or given up
    raised = 2,       // effective user root, real user another (a set-user-id program)
    given_up = 3,     // real user root, effective user another: root that dropped its rights
};

elevation_type_et elevation_type();

// Effective user id 0.
bool is_elevated();

}  // namespace qx::support

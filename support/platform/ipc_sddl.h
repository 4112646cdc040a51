// A small reader of the security-descriptor texts (SDDL) our objects use, mapped to file modes.
#pragma once

#include <sys/types.h>

namespace qx::support {

// Reads a discretionary list "D:(A;flags;rights;;;trustee)..." of allow entries (flags from OI, CI,
// NP, IO; rights GA, GR, GW, GX or a hexadecimal mask; trustees BA, SY, CO, OW, AU, WD, BU, IU) into
// the mode the grants allow: the owner always reads and writes; read and write granted to a group of
// users (AU, WD, BU, IU) become group bits (objects keep them only in a group ipc dir). Never other
// bits. 0 and the mode, or EINVAL for a text outside these forms.
int ipc_sddlToMode(const wchar_t* sddl, mode_t& mode);

}  // namespace qx::support

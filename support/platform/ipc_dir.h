// Where named kernel objects live: one private folder (the ipc dir) holding one file or socket per
// object, named by escaping the object's name so that no name can reach another file.
#pragma once

#include <string>
#include <sys/types.h>

namespace qx::support {

// The ipc dir and the mode its objects may have at most.
struct ipc_dir_st {
    std::string path;
    mode_t objectModeCap = 0600;  // 0660 in a group folder named by QX_IPC_DIR
};

// $QX_IPC_DIR, else $XDG_RUNTIME_DIR/qx, else ~/.cache/qx/ipc; the last two are created 0700. The
// folder must be ours, not a symbolic link, and closed to others (group access only in a folder
// named by QX_IPC_DIR). A $XDG_RUNTIME_DIR/qx that fails this is logged and passed over; the
// folder in the home is one no other user can claim. 0, or the errno of the refusal (EPERM for a
// folder of another owner or with wider modes; ENOENT when no home is known). Callable from any
// thread (reads the environment).
int ipc_dir(ipc_dir_st& out);

// The file name an object name maps to: [A-Za-z0-9._-] kept (a leading '.' is not), every other
// byte of its UTF-8 form percent-encoded; a result longer than maxChars is cut and ends in '~'
// followed by 16 hexadecimal digits of a hash of the whole escaped name ('~' never comes out of
// the escaping, so a shortened name cannot equal another one). maxChars must be at least 24.
std::string ipc_fileName(const wchar_t* name, std::size_t maxChars);

// The path of the object `name` in the ipc dir; `forSocket` keeps it short enough for a socket
// address. 0, the errno of ipc_dir(), or ENAMETOOLONG when the ipc dir leaves no room for a name.
int ipc_objectPath(const wchar_t* name, bool forSocket, std::string& path, mode_t* modeCap = nullptr);

}  // namespace qx::support

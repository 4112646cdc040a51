// Where this process and its user keep things.
#pragma once

#include <string>

namespace qx::support {

// The user's home: $HOME when it is an absolute path, else the home of the password entry; empty
// when neither is known.
std::string user_home();

// $XDG_STATE_HOME when it is an absolute path, else ~/.local/state; empty when no home is known.
std::string state_home();

// Full path of the host executable (/proc/self/exe); empty when it cannot be read.
std::string executable_path();

// The working folder with a trailing '/'; empty when it cannot be read.
std::string current_folder();

}  // namespace qx::support

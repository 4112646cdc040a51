// File-system queries and folder creation for the path functions (UTF-8 paths).
#pragma once

#include <string>

namespace qx::support {

bool is_existing_file(const std::string& path);  // exists and is not a folder
bool is_directory(const std::string& path);
// Creates one folder (mode 0777 less the umask); true when it was made or already is a folder.
bool make_folder(const std::string& path);

}  // namespace qx::support

// The program's current directory: programs started later begin there. It is the program's
// own value, never the process's working directory, which would pin the user's mounts and
// whose change (chdir) can block on a dead file system.
#pragma once
#include <string>

namespace platform {

// Stores the directory without touching the file system; the system's return code (0, or
// ERROR_PATH_NOT_FOUND for an empty path).
int SetCurrentDirectory(const std::string& path);
// The directory set last; before any, the directory the program was started in.
std::string CurrentDirectory();

}  // namespace platform

// The program's current directory: programs started later begin there. It is the program's
// own value, never the process's working directory, which would pin the user's mounts and
// whose change (chdir) can block on a dead file system.
#pragma once
#include "platform/Result.h"

#include <string>

namespace platform {

// Stores the directory without touching the file system (callers have resolved it off the GUI
// thread); an error only for an empty path.
Result<void> SetCurrentDirectory(const std::string& path);
// The directory set last; before any, the directory the program was started in.
std::string CurrentDirectory();

// Once at start-up: the process's working directory becomes the program's current directory,
// and the process itself moves to "/" so that it holds no mount the user may want to unmount.
void LeaveWorkingDirectory();

}  // namespace platform

// The program's current directory: programs started later begin there. It is the program's own
// value, never the process's working directory, which would keep the user's mounts busy.
#pragma once
#include "platform/Error.h"

#include <string>

namespace platform {

// Makes `path` the current directory when it is a directory one can enter. On failure the
// current directory stays as it was and the Error names what failed.
Error SetCurrentDirectory(const std::string& path);
// The program's current directory (any thread).
std::string CurrentDirectory();

// Once at start-up: the process's working directory becomes the program's current directory,
// and the process itself moves to "/" so that it holds no mount the user may want to unmount.
void LeaveWorkingDirectory();

}  // namespace platform

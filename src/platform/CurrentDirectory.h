// The process's current directory: programs started later begin there.
#pragma once
#include <string>

namespace platform {

// Returns the system's return code (0 on success).
int SetCurrentDirectory(const std::string& path);
std::string CurrentDirectory();

}  // namespace platform

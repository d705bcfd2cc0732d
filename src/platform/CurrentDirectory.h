// The process's current directory: programs started later begin there.
#pragma once
#include "platform/Error.h"

#include <string>

namespace platform {

// What failed, naming path; an Error with NO_ERROR on success.
Error SetCurrentDirectory(const std::string& path);
std::string CurrentDirectory();

}  // namespace platform

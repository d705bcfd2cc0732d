// Small path helpers (byte strings, '/' separators).
#pragma once
#include <string>

namespace platform {

// Removes trailing '/' characters but keeps a lone "/".
std::string StripTrailingSlashes(std::string path);

// The directory holding the last component: "/a/b/" and "/a/b" give "/a", "/a" gives "/",
// a name without '/' gives ".".
std::string ParentDirectory(const std::string& path);

// True when the path names a directory (links followed).
bool IsDirectory(const std::string& path);

}  // namespace platform

// Small path helpers (byte strings, '/' separators).
#pragma once
#include <optional>
#include <string>

namespace platform {

// Removes trailing '/' characters but keeps a lone "/".
std::string StripTrailingSlashes(std::string path);

// The directory holding the last component: "/a/b/" and "/a/b" give "/a", "/a" gives "/",
// a name without '/' gives ".".
std::string ParentDirectory(const std::string& path);

// `name` in `directory`: a '/' between them unless the directory ends with one (or is empty).
std::string JoinPath(const std::string& directory, const std::string& name);

// The part after the last '/'; the whole text when there is none.
std::string LastComponent(const std::string& path);

// The path with one trailing '/' (kept when it has one already).
std::string WithTrailingSlash(const std::string& path);

// True when the path names a directory (links followed).
bool IsDirectory(const std::string& path);

// `path` once the directory `from` has become `to`; nothing when `path` is neither `from` nor
// inside it.
std::optional<std::string> PathAfterMove(const std::string& path, const std::string& from, const std::string& to);

}  // namespace platform

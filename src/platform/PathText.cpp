/*
 * Works on the bytes of a path alone, without resolving "." or "..", except for IsDirectory, which
 * asks the file system.
 */
#include "platform/PathText.h"

#include <sys/stat.h>

namespace platform {

std::string StripTrailingSlashes(std::string path)
{
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

std::string ParentDirectory(const std::string& path)
{
    const std::string stripped = StripTrailingSlashes(path);
    const size_t slash = stripped.rfind('/');
    if (slash == std::string::npos) return std::string(1, '.');
    if (slash == 0) return std::string(1, '/');
    // Doubled slashes leave one behind after the cut: "/a//b" is cut to "/a/" and stripped to
    // "/a".
    return StripTrailingSlashes(stripped.substr(0, slash));
}

std::string JoinPath(const std::string& directory, const std::string& name)
{
    std::string full;
    full.reserve(directory.size() + 1 + name.size());
    full = directory;
    if (!full.empty() && full.back() != '/') full += '/';
    full += name;
    return full;
}

std::string LastComponent(const std::string& path)
{
    const size_t slash = path.rfind('/');
    // A path ending in '/' gives an empty name.
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string WithTrailingSlash(const std::string& path)
{
    return !path.empty() && path.back() == '/' ? path : path + '/';
}

bool IsDirectory(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::optional<std::string> PathAfterMove(const std::string& path, const std::string& from, const std::string& to)
{
    if (path == from) return to;
    // The added '/' keeps "/a/bc" from counting as inside "/a/b". With `to` as "/x", "/a/b/c"
    // becomes "/x/c".
    const std::string prefix = WithTrailingSlash(from);
    if (path.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
    return JoinPath(to, path.substr(prefix.size()));
}

}  // namespace platform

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
    return StripTrailingSlashes(stripped.substr(0, slash));
}

bool IsDirectory(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace platform

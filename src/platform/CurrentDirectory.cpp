#include "platform/CurrentDirectory.h"

#include "platform/ReturnCodes.h"

#include <cerrno>
#include <climits>
#include <unistd.h>
#include <vector>

namespace platform {

Error SetCurrentDirectory(const std::string& path)
{
    if (path.empty()) return Error{ERROR_PATH_NOT_FOUND, ENOENT, path};
    if (::chdir(path.c_str()) != 0) return Error::Last(path);
    return Error{};
}

std::string CurrentDirectory()
{
    std::vector<char> buffer(PATH_MAX);
    while (!::getcwd(buffer.data(), buffer.size())) {
        if (errno != ERANGE) return {};
        buffer.resize(buffer.size() * 2);
    }
    return buffer.data();
}

}  // namespace platform

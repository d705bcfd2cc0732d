#include "platform/CurrentDirectory.h"

#include "platform/ReturnCodes.h"

#include <cerrno>
#include <climits>
#include <mutex>
#include <optional>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

std::mutex mutex;
std::optional<std::string> current;  // under mutex

std::string StartDirectory()
{
    std::vector<char> buffer(PATH_MAX);
    while (!::getcwd(buffer.data(), buffer.size())) {
        if (errno != ERANGE) return "/";
        buffer.resize(buffer.size() * 2);
    }
    return buffer.data();
}

}  // namespace

int SetCurrentDirectory(const std::string& path)
{
    if (path.empty()) return ERROR_PATH_NOT_FOUND;
    std::lock_guard lock(mutex);
    current = path;
    return NO_ERROR;
}

std::string CurrentDirectory()
{
    std::lock_guard lock(mutex);
    if (!current) current = StartDirectory();
    return *current;
}

}  // namespace platform

#include "platform/CurrentDirectory.h"

#include "platform/ReturnCodes.h"

#include <cerrno>
#include <climits>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

std::mutex g_lock;
std::string g_current = "/";

std::string ProcessWorkingDirectory()
{
    std::vector<char> buffer(PATH_MAX);
    while (!::getcwd(buffer.data(), buffer.size())) {
        if (errno != ERANGE) return {};
        buffer.resize(buffer.size() * 2);
    }
    return buffer.data();
}

}  // namespace

Error SetCurrentDirectory(const std::string& path)
{
    if (path.empty()) return Error{ERROR_PATH_NOT_FOUND, ENOENT, path};
    // The checks chdir would make: a directory, with search permission.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return Error::Last(path);
    if (!S_ISDIR(st.st_mode)) {
        errno = ENOTDIR;
        return Error::Last(path);
    }
    if (::access(path.c_str(), X_OK) != 0) return Error::Last(path);
    std::lock_guard lock(g_lock);
    g_current = path;
    return Error{};
}

std::string CurrentDirectory()
{
    std::lock_guard lock(g_lock);
    return g_current;
}

void LeaveWorkingDirectory()
{
    const std::string working = ProcessWorkingDirectory();
    {
        std::lock_guard lock(g_lock);
        if (!working.empty()) g_current = working;
    }
    [[maybe_unused]] const int rc = ::chdir("/");
}

}  // namespace platform
